// Packs script fragments authored as XML files into a fragment library:
//   pack_fragments <library.vyxf> <fragment.xml>...
// Each file holds one script fragment (the script layer's XML form). The
// library is written through FragmentManager, which also stores the effect
// files the fragments name. Fails (exit code 1), writing nothing, when a
// file cannot be read or holds no fragment, when two files name the same
// fragment, or when the library cannot be written.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/GFXToolkit.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/os/OS.h"
#include "script/fragments/ScriptFragment.h"
#include "script/lists/ListOfRawFragments.h"
#include "serialization/libraries/FragmentManager.h"

namespace
{
using namespace Vyx;
using namespace Vyx::Graphics;

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

int Pack(const std::string& output, const std::vector<std::string>& inputs)
{
    std::vector<Objects::AutoPtr<ScriptFragment>> fragments;
    std::set<std::u16string> names;
    for (const std::string& path : inputs)
    {
        std::string text;
        if (!ReadFile(path, text))
        {
            std::cerr << "pack_fragments: cannot read " << path << "\n";
            return 1;
        }
        Objects::StringBuilderA xml;
        xml.Append(text.c_str(), static_cast<int>(text.size()));
        Objects::AutoPtr<ScriptFragment> fragment = new ScriptFragment();
        if (!fragment->FromXML(xml) || !fragment->Name() || fragment->Name()->Length() == 0)
        {
            std::cerr << "pack_fragments: " << path << " holds no script fragment\n";
            return 1;
        }
        if (!names.insert(fragment->Name()->Text()).second)
        {
            std::cerr << "pack_fragments: " << path << " names a fragment another file names\n";
            return 1;
        }
        fragments.push_back(fragment);
    }
    // Written beside the output first, then moved over it, so that a failed
    // run leaves no half-written library where readers look.
    const std::string partial = output + ".partial";
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    {
        FragmentManager manager(eOperationSave, OS::Utf8ToUtf16(partial).c_str());
        ListOfRawFragments list;
        for (const Objects::AutoPtr<ScriptFragment>& f : fragments)
            list.Add(f.Get());
        if (!manager.SaveFragments(list) || !manager.FinishSaving())
        {
            std::cerr << "pack_fragments: cannot write " << output << "\n";
            std::filesystem::remove(partial, ec);
            return 1;
        }
    }
    std::filesystem::rename(partial, output, ec);
    if (ec)
    {
        std::cerr << "pack_fragments: cannot place " << output << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: pack_fragments <library.vyxf> <fragment.xml>...\n";
        return 2;
    }
    if (!GFXToolkit::Initialize())
    {
        std::cerr << "pack_fragments: the library does not start\n";
        return 1;
    }
    std::vector<std::string> inputs(argv + 2, argv + argc);
    const int result = Pack(argv[1], inputs);
    GFXToolkit::Shutdown();
    return result;
}
