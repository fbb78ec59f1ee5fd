#include "platform/data/XMLFrontEnd.h"

#include <tinyxml.h>

#include <cstring>

#include "platform/os/OS.h"

namespace quorvan::platform::data::format::xml
{
using core::memory::SharedPtr;
using core::storage::datastore::IDataStore;
using structure::IContainer;

namespace
{
const char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, const std::string& text)
{
    for (unsigned char ch : text)
    {
        switch (ch)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (ch < 0x20)
            {
                // Control characters are written as character references.
                out += "&#x";
                out.push_back(kHex[ch >> 4]);
                out.push_back(kHex[ch & 15]);
                out.push_back(';');
            }
            else
                out.push_back(static_cast<char>(ch));
        }
    }
}

void AppendName(std::string& out, const char* attribute, const core::string::WideString& name)
{
    out.push_back(' ');
    out += attribute;
    out += "=\"";
    AppendEscaped(out, Vyx::OS::Utf16ToUtf8(name));
    out.push_back('"');
}

void AppendProperty(std::string& out, const metadata::IPrimitive& p)
{
    out += "<p";
    AppendName(out, "n", p.name());
    out += " t=\"";
    out += std::to_string(p.type());
    out += "\">";
    for (uint8_t b : p.bytes())
    {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    out += "</p>";
}

void AppendContainer(std::string& out, const IContainer& c, bool top)
{
    if (!top)
    {
        out += "<c";
        AppendName(out, "n", c.name());
        out += " k=\"";
        out += std::to_string(c.kind());
        out.push_back('"');
        if (!c.schema().empty())
            AppendName(out, "s", c.schema());
        if (c.kind() == IContainer::eLINK)
            AppendName(out, "to", c.target());
        out += ">";
    }
    for (size_t i = 0; i < c.properties().count(); ++i)
        AppendProperty(out, *c.properties().entry(i));
    for (size_t i = 0; i < c.tableCount(); ++i)
    {
        const metadata::ITable* t = c.tableAt(i);
        out += "<t";
        AppendName(out, "n", t->name());
        out += ">";
        for (size_t e = 0; e < t->count(); ++e)
            AppendProperty(out, *t->entry(e));
        out += "</t>";
    }
    for (size_t i = 0; i < c.childCount(); ++i)
        AppendContainer(out, *c.child(i), false);
    if (!top)
        out += "</c>\n";
}

// The deepest element nesting of the text, counted without building it, so
// that a text nested too deeply for the recursive parser is refused first.
// Declarations, comments and sections are not part of a store and refused.
bool NestingWithin(const std::string& text, size_t limit, std::string& error)
{
    size_t depth = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] == '?')
        {
            const size_t end = text.find("?>", i + 2);
            if (end == std::string::npos)
            {
                error = "unterminated declaration";
                return false;
            }
            i = end + 2;
            continue;
        }
        if (i + 1 < n && text[i + 1] == '!')
        {
            error = "comments, sections and document types are not part of a data store";
            return false;
        }
        const bool closing = i + 1 < n && text[i + 1] == '/';
        // Find the end of the tag outside quoted attribute values.
        char quote = 0;
        size_t j = i + 1;
        for (; j < n; ++j)
        {
            const char ch = text[j];
            if (quote)
            {
                if (ch == quote)
                    quote = 0;
            }
            else if (ch == '"' || ch == '\'')
                quote = ch;
            else if (ch == '>' || ch == '<')
                break;
        }
        if (j >= n || text[j] != '>')
        {
            error = "unterminated element tag";
            return false;
        }
        const bool selfClosing = text[j - 1] == '/';
        if (closing)
        {
            if (depth == 0)
            {
                error = "closing tag without an element";
                return false;
            }
            --depth;
        }
        else if (!selfClosing && ++depth > limit)
        {
            error = "elements nested too deeply";
            return false;
        }
        i = j + 1;
    }
    return true;
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool ReadName(const TiXmlElement& e, const char* attribute, core::string::WideString& out, bool required)
{
    const char* v = e.Attribute(attribute);
    if (!v)
    {
        out.clear();
        return !required;
    }
    out = Vyx::OS::Utf8ToUtf16(v);
    return true;
}

bool ReadProperty(const TiXmlElement& e, metadata::ITable& into, std::string& error)
{
    core::string::WideString name;
    int type = 0;
    if (!ReadName(e, "n", name, true) || e.QueryIntAttribute("t", &type) != TIXML_SUCCESS ||
        metadata::ElementSize(type) == 0)
    {
        error = "a property without a name or with an unknown type code";
        return false;
    }
    if (into.find(name))
    {
        error = "a property named twice: " + Vyx::OS::Utf16ToUtf8(name);
        return false;
    }
    const char* text = e.GetText();
    const size_t length = text ? std::strlen(text) : 0;
    if (length % 2 != 0)
    {
        error = "a property value of odd length: " + Vyx::OS::Utf16ToUtf8(name);
        return false;
    }
    std::vector<uint8_t> bytes;
    try
    {
        bytes.resize(length / 2);
    }
    catch (...)
    {
        error = "out of memory";
        return false;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const int hi = HexDigit(text[2 * i]);
        const int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
        {
            error = "a property value that is not hexadecimal: " + Vyx::OS::Utf16ToUtf8(name);
            return false;
        }
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    metadata::IPrimitive* p = into.create(name, type);
    if (!p || !p->setBytes(std::move(bytes)))
    {
        error = "a property value that is not whole elements of its type: " + Vyx::OS::Utf16ToUtf8(name);
        return false;
    }
    return true;
}

// Reads the children of `e` into `c`, one element kind at a time as the
// writer orders them; anything else is refused.
bool ReadContainer(const TiXmlElement& e, IContainer& c, std::string& error)
{
    for (const TiXmlNode* n = e.FirstChild(); n; n = n->NextSibling())
    {
        if (n->Type() == TiXmlNode::TINYXML_TEXT)
        {
            error = "text outside a property";
            return false;
        }
        const TiXmlElement* child = n->ToElement();
        if (!child)
            continue;
        const std::string tag = child->ValueStr();
        if (tag == "p")
        {
            // Properties of the container live in its own table.
            if (!ReadProperty(*child, c.properties(), error))
                return false;
        }
        else if (tag == "t")
        {
            core::string::WideString name;
            if (!ReadName(*child, "n", name, true) || c.table(name))
            {
                error = "a table without a name or named twice";
                return false;
            }
            metadata::ITable* t = c.createTable(name);
            if (!t)
            {
                error = "out of memory";
                return false;
            }
            for (const TiXmlElement* p = child->FirstChildElement(); p; p = p->NextSiblingElement())
                if (p->ValueStr() != "p" || !ReadProperty(*p, *t, error))
                {
                    if (error.empty())
                        error = "a table entry that is not a property";
                    return false;
                }
        }
        else if (tag == "c")
        {
            core::string::WideString name, schema, target;
            int kind = -1;
            if (!ReadName(*child, "n", name, true) || child->QueryIntAttribute("k", &kind) != TIXML_SUCCESS ||
                kind < IContainer::eNODE || kind > IContainer::eLINK)
            {
                error = "a container without a name or with an unknown kind";
                return false;
            }
            ReadName(*child, "s", schema, false);
            ReadName(*child, "to", target, false);
            SharedPtr<IContainer> made = c.create(kind, name, schema);
            if (!made)
            {
                error = "a container named twice: " + Vyx::OS::Utf16ToUtf8(name);
                return false;
            }
            made->target(target);
            if (!ReadContainer(*child, *made, error))
                return false;
        }
        else
        {
            error = "an element that is not part of a data store: " + tag;
            return false;
        }
    }
    return true;
}
} // namespace

bool IXMLFrontEnd::parseText(IDataStore* store, const std::string& text, std::string* error)
{
    std::string why;
    if (!store)
        return false;
    store->clear();
    bool ok = NestingWithin(text, kMaxDepth, why);
    if (ok)
    {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* root = doc.RootElement();
        if (doc.Error() || !root)
        {
            why = std::string("malformed XML: ") + (doc.ErrorDesc() ? doc.ErrorDesc() : "no root element");
            ok = false;
        }
        else if (root->ValueStr() != "store")
        {
            why = "the root element is not a data store";
            ok = false;
        }
        else
            ok = ReadContainer(*root, *store->toplevel(), why);
    }
    if (!ok)
    {
        store->clear();
        if (error)
            *error = why;
    }
    return ok;
}

bool IXMLFrontEnd::parse(IDataStore* store, core::io::IDataReadStream& reader,
                         const metadata::ISchemaLocator*, void*, void*, std::string* error)
{
    if (!store || !reader.open())
    {
        if (error)
            *error = "the part cannot be read";
        return false;
    }
    const uint64_t size = reader.remaining();
    if (size > kMaxTextBytes)
    {
        if (error)
            *error = "the part is too large";
        return false;
    }
    std::string text;
    try
    {
        text.resize(static_cast<size_t>(size));
    }
    catch (...)
    {
        if (error)
            *error = "out of memory";
        return false;
    }
    const size_t got = text.empty() ? 0 : reader.read(text.data(), text.size());
    reader.close();
    if (got != text.size() || text.find('\0') != std::string::npos)
    {
        if (error)
            *error = "the part is truncated or holds a zero byte";
        return false;
    }
    return parseText(store, text, error);
}

std::string IXMLFrontEnd::serializeText(IDataStore* store)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<store>\n";
    if (store)
        AppendContainer(out, *store->toplevel(), true);
    out += "</store>\n";
    return out;
}

bool IXMLFrontEnd::serialize(IDataStore* store, core::io::IDataWriteStream& writer,
                             const metadata::ISchemaLocator*, int)
{
    std::string text;
    try
    {
        text = serializeText(store);
    }
    catch (...)
    {
        // Out of memory: nothing is written.
        return false;
    }
    if (!writer.open())
        return false;
    const bool wrote = writer.write(text.data(), text.size());
    return writer.close() && wrote;
}

} // namespace quorvan::platform::data::format::xml
