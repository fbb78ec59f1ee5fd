/*
 * Builds one symbolization per symbol instance, in the composite's order, and leaves ownership
 * with the caller.
 */
#include "platform/stylization/SE_StyleVisitor.h"

namespace Vyx::Symbols
{
void SE_StyleVisitor::Convert(std::vector<SE_Symbolization*>& out, JexaModel::CompositeSymbolization* composite)
{
    (void)mManager;
    (void)mPool;
    if (!composite)
        return;
    const JexaModel::JexaOwnerCollection<JexaModel::SymbolInstance>* symbols = composite->GetSymbolCollection();
    for (int i = 0; i < symbols->GetCount(); ++i)
    {
        const JexaModel::SymbolDefinition* definition = symbols->GetAt(i)->GetSymbolDefinition();
        // An instance without a definition adds nothing, so positions in `out` need not match
        // instance indices.
        if (!definition)
            continue;
        auto* symbolization = new SE_Symbolization();
        symbolization->sizeContext = definition->GetSizeContext();
        // Each style copies its line style, so it does not depend on the definition afterwards.
        for (const JexaModel::LineStyleDefinition& d : definition->LineStyles())
            symbolization->styles.push_back(new SE_Style(d));
        out.push_back(symbolization);
    }
}
} // namespace Vyx::Symbols
