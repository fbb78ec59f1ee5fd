#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/symbols/SymbolDefinition.h"

namespace JexaParser
{
// Reads a symbol definition from its XML (UTF-8 text, wide text or a file):
//
//   <SymbolDefinition name="Dash" units="device">
//     <LineStyle repeat="6" startOffset="0" endOffset="0">
//       <Polyline points="0 0 4 0" weight="0.5" color="ff000000"
//                 startCap="round" endCap="round" join="round" miterLimit="5"/>
//       <Text text="A" x="5" y="0" height="2" font="Arial" color="ff000000"
//             angle="0" oblique="0" bold="0" italic="0"/>
//     </LineStyle>
//   </SymbolDefinition>
//
// Sizes are millimetres; units "device" (the default) or "world" says which.
// A text that is not UTF-8, nests too deep, or breaks any rule (an unknown
// element or cap, a number that is not finite or out of range, too many
// points) fails as a whole: GetSucceeded() is false and GetErrorMessage()
// says why.
class VYX_SYMBOLS_API SAX2Parser
{
public:
    // Limits of what one definition may hold.
    static constexpr size_t kMaxLineStyles = 64;
    static constexpr size_t kMaxPrimitives = 256;
    static constexpr size_t kMaxPoints = 4096;
    static constexpr double kMaxSize = 1.0e6; // millimetres

    SAX2Parser();
    ~SAX2Parser();
    SAX2Parser(const SAX2Parser&) = delete;
    SAX2Parser& operator=(const SAX2Parser&) = delete;

    void ParseString(const char* text, size_t length);
    void ParseString(const wchar_t* text, size_t length);
    void ParseFile(const std::string& path);

    bool GetSucceeded() const { return mSucceeded; }
    const std::string& GetErrorMessage() const { return mError; }
    // Hands the definition to the caller (null after a failure).
    JexaModel::SymbolDefinition* DetachSymbolDefinition() { return mDefinition.release(); }

private:
    void Parse(const std::string& utf8);

    std::unique_ptr<JexaModel::SymbolDefinition> mDefinition;
    std::string mError;
    bool mSucceeded = false;
};
} // namespace JexaParser
