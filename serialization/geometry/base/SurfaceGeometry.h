/*
 * Stores and restores the shape values of surfaces, boxes and planes as keyed properties, through
 * overloads of Write and Read chosen by the model's type. WriteNodeModel and ReadNodeModel find
 * the model behind a node and pass it to those overloads. Each Read gathers its values in locals,
 * gives up at the first one that fails, and touches the model after the last has succeeded. Since
 * the input may be a stream, a Read must ask for its keys in the order in which the matching Write
 * put them. The placeholder makers return new objects for a later Read to fill.
 */
#pragma once

#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/geometry/surfaces/Box.h"
#include "platform/objects/geometry/surfaces/Cone.h"
#include "platform/objects/geometry/surfaces/Cylinder.h"
#include "platform/objects/geometry/surfaces/Disk.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/geometry/surfaces/Torus.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
namespace GeometryValues
{
// The geometry of each surface and solid, written and read alike by its
// node serializer and its own serializer: the keys in their stored order.
// Scalars absent from a container are 0, as when the object is made.

template <class T> void Write(IContainer* c, Objects::BoundedPlane<T>& m, SerializationContext& ctx)
{
    vec3<T> u, v;
    // The cast to const selects the overload of Axes that fills u and v. On a non-const plane the
    // call would compete with the overload that sets the axes.
    static_cast<const Objects::BoundedPlane<T>&>(m).Axes(u, v);
    // V is stored before U, although Axes takes u first. Read asks for the keys in the same V, U
    // order, so the two must change together.
    const vec3<T> vAxis = v, uAxis = u;
    GeneralSerializer::SetProperty(c, u"VAxis", &vAxis, ctx);
    GeneralSerializer::SetProperty(c, u"UAxis", &uAxis, ctx);
    {
        const vec3<T> value = m.Origin();
        GeneralSerializer::SetProperty(c, u"Origin", &value, ctx);
    }
}

template <class T> bool Read(IContainer* c, Objects::BoundedPlane<T>& m, SerializationContext& ctx)
{
    // The locals take the plane's present axes and origin before reading, so a key whose read
    // leaves its local alone keeps the value the plane already had.
    vec3<T> u{T(0), T(0), T(0)}, v{T(0), T(0), T(0)};
    static_cast<const Objects::BoundedPlane<T>&>(m).Axes(u, v);
    vec3<T> origin = m.Origin();
    if (!ReadVector(c, u"VAxis", v, ctx) || !ReadVector(c, u"UAxis", u, ctx) ||
        !ReadVector(c, u"Origin", origin, ctx))
        return false;
    // The plane's normal is its axes' unit cross product (zero for
    // parallel axes).
    m.Axes(static_cast<const vec3<T>&>(u), static_cast<const vec3<T>&>(v));
    m.Origin(origin);
    return true;
}

// A cone and a cylinder are stored alike: the radius, the centre of the
// bottom, the direction of the height and the height.
template <class Axial> void WriteAxial(IContainer* c, Axial& m, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(c, u"Radius", m.Radius(), ctx);
    {
        const auto value = m.BottomCenter();
        GeneralSerializer::SetProperty(c, u"BottomCenter", &value, ctx);
    }
    {
        const auto value = m.HeightDir();
        GeneralSerializer::SetProperty(c, u"HeightDir", &value, ctx);
    }
    GeneralSerializer::SetProperty(c, u"Height", m.Height(), ctx);
}

// T cannot be deduced from the arguments, so callers name it, as in ReadAxial<T>(c, m, ctx), while
// Axial follows from m. The scalars start at 0 and the vectors at the model's present values: a
// record without "Height" gives a height of 0, whatever m held before.
template <class T, class Axial> bool ReadAxial(IContainer* c, Axial& m, SerializationContext& ctx)
{
    T radius = T(0);
    vec3<T> bottom = m.BottomCenter();
    vec3<T> direction = m.HeightDir();
    T height = T(0);
    // This is the key order of WriteAxial. Changing it on one side alone would hand a stream's
    // numbers to the wrong locals.
    if (!Read(c, u"Radius", radius, ctx) || !ReadVector(c, u"BottomCenter", bottom, ctx) ||
        !ReadVector(c, u"HeightDir", direction, ctx) || !Read(c, u"Height", height, ctx))
        return false;
    m.Radius(radius);
    m.BottomCenter(bottom);
    m.HeightDir(direction);
    m.Height(height);
    return true;
}

// Neither template argument can be deduced, so the caller names both the class template and the
// precision. Every constructor argument is zero, so the object has no usable shape until ReadAxial
// sets its four values. The caller receives a bare new object.
template <template <class> class Axial, class T> Axial<T>* NewPlaceholderAxial()
{
    return new Axial<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, T(0), T(0));
}

template <class T> void Write(IContainer* c, Objects::Cone<T>& m, SerializationContext& ctx)
{
    WriteAxial(c, m, ctx);
}

template <class T> bool Read(IContainer* c, Objects::Cone<T>& m, SerializationContext& ctx)
{
    return ReadAxial<T>(c, m, ctx);
}

template <class T> void Write(IContainer* c, Objects::Cylinder<T>& m, SerializationContext& ctx)
{
    WriteAxial(c, m, ctx);
}

template <class T> bool Read(IContainer* c, Objects::Cylinder<T>& m, SerializationContext& ctx)
{
    return ReadAxial<T>(c, m, ctx);
}

template <class T> void Write(IContainer* c, Objects::Disk<T>& m, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(c, u"Radius", m.Radius(), ctx);
    {
        const vec3<T> value = m.Center();
        GeneralSerializer::SetProperty(c, u"Center", &value, ctx);
    }
    {
        const vec3<T> value = m.Normal();
        GeneralSerializer::SetProperty(c, u"Normal", &value, ctx);
    }
}

template <class T> bool Read(IContainer* c, Objects::Disk<T>& m, SerializationContext& ctx)
{
    // k0, k1 and k2 hold the radius, centre and normal, in key order. The radius alone starts from
    // 0 instead of the disk's present value.
    T k0 = T(0);
    vec3<T> k1 = m.Center();
    vec3<T> k2 = m.Normal();
    if (!Read(c, u"Radius", k0, ctx) || !ReadVector(c, u"Center", k1, ctx) ||
        !ReadVector(c, u"Normal", k2, ctx))
        return false;
    m.Radius(k0);
    m.Center(k1);
    m.Normal(k2);
    return true;
}

template <class T> Objects::Disk<T>* NewPlaceholderDisk()
{
    return new Objects::Disk<T>({T(0), T(0), T(0)}, T(0), {T(0), T(0), T(0)});
}

template <class T> void Write(IContainer* c, Objects::Sphere<T>& m, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(c, u"Radius", m.Radius(), ctx);
    {
        const vec3<T> value = m.Center();
        GeneralSerializer::SetProperty(c, u"Center", &value, ctx);
    }
}

template <class T> bool Read(IContainer* c, Objects::Sphere<T>& m, SerializationContext& ctx)
{
    T k0 = T(0);
    vec3<T> k1 = m.Center();
    if (!Read(c, u"Radius", k0, ctx) || !ReadVector(c, u"Center", k1, ctx))
        return false;
    m.Radius(k0);
    m.Center(k1);
    return true;
}

// The radius here is 1, where the other placeholder makers pass zero for every number. Read
// replaces it through the Radius setter.
template <class T> Objects::Sphere<T>* NewPlaceholderSphere()
{
    return new Objects::Sphere<T>({T(0), T(0), T(0)}, T(1));
}

template <class T> void Write(IContainer* c, Objects::Torus<T>& m, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(c, u"MajorRadius", m.MajorRadius(), ctx);
    GeneralSerializer::SetProperty(c, u"MinorRadius", m.MinorRadius(), ctx);
    {
        const vec3<T> value = m.Center();
        GeneralSerializer::SetProperty(c, u"Center", &value, ctx);
    }
    {
        // The getter is called Axis but the stored key is "AxisOfSymmetry", and Read must use that
        // same key.
        const vec3<T> value = m.Axis();
        GeneralSerializer::SetProperty(c, u"AxisOfSymmetry", &value, ctx);
    }
}

template <class T> bool Read(IContainer* c, Objects::Torus<T>& m, SerializationContext& ctx)
{
    // k0 is the major radius and k1 the minor: radii 5 and 2 are read as k0 = 5 and k1 = 2. Both
    // are plain numbers of the same type, so swapping the two reads of a stream would raise no
    // type error.
    T k0 = T(0);
    T k1 = T(0);
    vec3<T> k2 = m.Center();
    vec3<T> k3 = m.Axis();
    if (!Read(c, u"MajorRadius", k0, ctx) || !Read(c, u"MinorRadius", k1, ctx) ||
        !ReadVector(c, u"Center", k2, ctx) || !ReadVector(c, u"AxisOfSymmetry", k3, ctx))
        return false;
    m.MajorRadius(k0);
    m.MinorRadius(k1);
    m.Center(k2);
    m.Axis(k3);
    return true;
}

template <class T> Objects::Torus<T>* NewPlaceholderTorus()
{
    return new Objects::Torus<T>({T(0), T(0), T(0)}, T(0), T(0), {T(0), T(0), T(0)});
}

// Origin and axes are all zero vectors, so the plane spans nothing until Read has set its axes and
// origin.
template <class T> Objects::BoundedPlane<T>* NewPlaceholderBoundedPlane()
{
    return new Objects::BoundedPlane<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, {T(0), T(0), T(0)});
}

// The box: "Center", "Axes" (three vectors) and "Length" (three numbers).
template <class T> void Write(IContainer* c, const Objects::Box<T>& m, SerializationContext& ctx)
{
    const vec3<T> center = m.Center();
    // The three axes lie one after another, so they can be stored as nine numbers: the axes
    // (1,0,0), (0,1,0) and (0,0,1) become 1,0,0,0,1,0,0,0,1. This relies on vec3<T> being exactly
    // three T without padding, and Read relies on it too.
    const vec3<T> axes[3] = {m.Axis(0), m.Axis(1), m.Axis(2)};
    const T lengths[3] = {m.Length(0), m.Length(1), m.Length(2)};
    GeneralSerializer::SetProperty(c, u"Center", &center, ctx);
    GeneralSerializer::SetProperty(c, u"Axes", reinterpret_cast<const T*>(axes), 9, ctx);
    GeneralSerializer::SetProperty(c, u"Length", lengths, 3, ctx);
}

// Reads the three values onto the box; a box whose
// axes are zero or parallel is refused.
template <class T> bool Read(IContainer* c, Objects::Box<T>& m, SerializationContext& ctx)
{
    vec3<T> center = m.Center();
    // The arrays are filled from the box first, so they hold defined numbers even where a read
    // leaves them alone.
    vec3<T> axes[3] = {m.Axis(0), m.Axis(1), m.Axis(2)};
    T lengths[3] = {m.Length(0), m.Length(1), m.Length(2)};
    if (!ReadVector(c, u"Center", center, ctx) ||
        !ReadArray(c, u"Axes", reinterpret_cast<T*>(axes), 9, ctx) ||
        !ReadArray(c, u"Length", lengths, 3, ctx))
        return false;
    // Centre, axes and lengths go to the box in one call, because the axes have to be judged
    // together. A refusal is reported under the "Axes" key and makes the whole read fail.
    if (!m.Restore(center, axes, lengths))
    {
        GeneralSerializer::BadInput(ctx, "A stored box has zero or parallel axes.", u"Axes");
        return false;
    }
    return true;
}

// The plane: "Plane", its four coefficients.
template <class T> void Write(IContainer* c, const Objects::XPlane<T>& m, SerializationContext& ctx)
{
    const vec4<T> coefficients = m.Coefficients();
    GeneralSerializer::SetProperty(c, u"Plane", &coefficients, ctx);
}

template <class T> bool Read(IContainer* c, Objects::XPlane<T>& m, SerializationContext& ctx)
{
    // The four coefficients are read as one vector and handed over by a single Set, so the plane
    // never holds a mix of old and new coefficients from separate setters.
    vec4<T> coefficients = m.Coefficients();
    if (!ReadVector(c, u"Plane", coefficients, ctx))
        return false;
    m.Set(coefficients);
    return true;
}

// A node's model, written or read with the values of its own class: the
// node seen as `Node`, its model as `Model`; a failure when either is
// missing. Writing goes to the record being written, reading comes from
// `container`.
template <class Node, class Model>
ESerializerState WriteNodeModel(Objects::IBaseInterface* object, SerializationContext& ctx)
{
    // GetInterface is asked for the id of the same class that the result is cast to. The
    // static_cast checks nothing at run time, so the id and the type must stay paired.
    auto* node = object ? static_cast<Node*>(object->GetInterface(Node::InterfaceID())) : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Model*>(model->GetInterface(Model::InterfaceID())) : nullptr;
    if (!m)
        return eSerializerFailure;
    // Write is picked by the static type Model. Ordinary name lookup in a template sees the
    // overloads declared above it, so one for a further model type belongs before this function.
    Write(ctx.mContainer.get(), *m, ctx);
    return eSerializerSuccess;
}

template <class Node, class Model>
ESerializerState ReadNodeModel(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    // The node comes from ctx.mObject, which must be set before this call. A null object, node or
    // model ends in a failure before anything is read from the container.
    auto* node = ctx.mObject ? static_cast<Node*>(ctx.mObject->GetInterface(Node::InterfaceID())) : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Model*>(model->GetInterface(Model::InterfaceID())) : nullptr;
    if (!m)
        return eSerializerFailure;
    return Read(container.get(), *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

} // namespace GeometryValues
} // namespace Serialization
} // namespace Vyx
