/*
 * Saves a line stroke as five properties and loads them back into a new default stroke. Loading
 * works in two stages: DeSerialize first reads the five values into locals, then hands them to the
 * setters once the checks have passed, so refused input leaves the stroke's values as they were.
 * Serialize and DeSerialize must keep the same property order, since a host stream carries no keys
 * to match by.
 */
#include "serialization/styles/LineStrokeSerializer.h"

#include <cmath>

#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "symbolization/resources/LineStroke.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::LineStroke;

Objects::UString* LineStrokeSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"line_stroke");
    return id;
}

ESerializerState LineStrokeSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                                 SerializationContext& ctx)
{
    // The type is tested before the base call, so an object that is no line stroke is refused
    // before anything is written for it.
    auto* stroke = object ? static_cast<LineStroke*>(object->GetInterface(LineStroke::InterfaceID())) : nullptr;
    if (!stroke)
        return eSerializerFailure;
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"Color", static_cast<unsigned>(stroke->LineColor()), ctx);
    GeneralSerializer::SetProperty(c.get(), u"LineWeight", stroke->LineWeight(), ctx);
    GeneralSerializer::SetProperty(c.get(), u"LineCap", static_cast<int>(stroke->LineCap()), ctx);
    GeneralSerializer::SetProperty(c.get(), u"LineJoin", static_cast<int>(stroke->LineJoin()), ctx);
    GeneralSerializer::SetProperty(c.get(), u"MiterLimit", stroke->MiterLimit(), ctx);
    return eSerializerSuccess;
}

Objects::IBaseInterface* LineStrokeSerializer::NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&)
{
    return new LineStroke();
}

ESerializerState LineStrokeSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    // The count is taken before the base call, so errors reported there count against this stroke
    // too, while those of objects read earlier do not. With 2 errors before and 3 after, the
    // stroke is refused; with 2 and 2 it goes on.
    const int errorsBefore = ctx.mDriver ? ctx.mDriver->InputErrorCount() : 0;
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* stroke = object ? static_cast<LineStroke*>(object->GetInterface(LineStroke::InterfaceID())) : nullptr;
    if (!stroke)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = container;
    // Each value is read in its turn (a host stream holds them in order);
    // a missing one keeps the default.
    unsigned colour = stroke->LineColor();
    // The locals start from the stroke's current values, which for a new stroke are its defaults.
    double weight = stroke->LineWeight();
    int cap = stroke->LineCap(), join = stroke->LineJoin();
    double miter = stroke->MiterLimit();
    // Each result is kept in its own flag instead of being joined with &&, which would skip the
    // remaining reads after the first missing value. The flags also decide below which setters
    // run.
    const bool hasColour = GeneralSerializer::GetProperty(c.get(), u"Color", colour, ctx) == eSerializerSuccess;
    const bool hasWeight = GeneralSerializer::GetProperty(c.get(), u"LineWeight", weight, ctx) == eSerializerSuccess;
    const bool hasCap = GeneralSerializer::GetProperty(c.get(), u"LineCap", cap, ctx) == eSerializerSuccess;
    const bool hasJoin = GeneralSerializer::GetProperty(c.get(), u"LineJoin", join, ctx) == eSerializerSuccess;
    const bool hasMiter = GeneralSerializer::GetProperty(c.get(), u"MiterLimit", miter, ctx) == eSerializerSuccess;
    // A host stream that ends early is out of step: nothing is applied.
    if (ctx.mReadStream && !(hasColour && hasWeight && hasCap && hasJoin && hasMiter))
        return eSerializerFailure;
    // A value reported as bad input (of another type or size) refuses the
    // stroke: nothing is applied.
    if (ctx.mDriver && ctx.mDriver->InputErrorCount() != errorsBefore)
        return eSerializerFailure;
    // NaN and the infinities are refused here, before the first setter runs. Only values that were
    // really read are tested, so a default kept for a missing key cannot cause a refusal.
    if ((hasWeight && !std::isfinite(weight)) || (hasMiter && !std::isfinite(miter)))
        return GeneralSerializer::BadInput(ctx, "A stored line stroke has a weight or miter limit that is no number.",
                                           u"LineWeight");
    // Only stored values reach their setters. A keyed record that holds just "LineWeight" changes
    // the weight and leaves colour, cap, join and miter limit at their defaults.
    if (hasColour)
        stroke->LineColor(colour);
    if (hasWeight)
        stroke->LineWeight(weight);
    if (hasCap)
        stroke->LineCap(static_cast<Symbols::SE_LineCap>(cap));
    if (hasJoin)
        stroke->LineJoin(static_cast<Symbols::SE_LineJoin>(join));
    if (hasMiter)
        stroke->MiterLimit(miter);
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
