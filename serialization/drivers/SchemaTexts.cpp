/*
 * Turns two built-in tables of dotted schema paths and typed members into XML text. Build first
 * merges the paths into a tree, so that schemas with a common prefix share their groups, then
 * writes the tree depth first. Each text is built on the first call of its function and kept for
 * the rest of the program, so callers may hold the reference.
 */
#include "serialization/drivers/SchemaTexts.h"

#include <map>
#include <vector>

namespace Vyx
{
namespace Serialization
{

namespace
{
struct Member
{
    const char* name;
    int type;
};
// One row of a table: the dotted path of a schema and its members in the order they are written.
struct SchemaEntry
{
    const char* path;
    std::vector<Member> members;
};

// Builds the XML of the schemas: one group container per path component,
// a node container for the schema, its members as typed properties.
std::string Build(const std::vector<SchemaEntry>& entries)
{
    struct Tree
    {
        // A sorted map, so siblings come out in byte order of their names and not in table order;
        // under "vyx", "TextureInstance" precedes "base".
        std::map<std::string, Tree> children;
        // Null for a plain group. It points into the entries given to Build, which outlive the
        // tree.
        const SchemaEntry* schema = nullptr;
    };
    Tree root;
    for (const SchemaEntry& e : entries)
    {
        Tree* at = &root;
        std::string path = e.path;
        size_t start = 0;
        // Walks down one group per dot, making groups that are not there yet. "vyx.type.bbox" goes
        // through "vyx" and "type", and "bbox" is left for the line after the loop.
        for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start))
        {
            at = &at->children[path.substr(start, dot - start)];
            start = dot + 1;
        }
        // A path given twice would keep the later entry.
        at->children[path.substr(start)].schema = &e;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<store>";
    struct Writer
    {
        static void Write(std::string& out, const std::string& name, const Tree& t)
        {
            // The k attribute is "0" for a schema and "1" for a group. Names are written
            // unescaped, so the tables must keep to characters that XML allows in a quoted
            // attribute.
            out += "<c n=\"" + name + "\" k=\"" + (t.schema ? "0" : "1") + "\">";
            if (t.schema)
                for (const Member& m : t.schema->members)
                    out += std::string("<p n=\"") + m.name + "\" t=\"" + std::to_string(m.type) + "\"></p>";
            // Members come before nested containers within the same element.
            for (const auto& [childName, child] : t.children)
                Write(out, childName, child);
            out += "</c>";
        }
    };
    for (const auto& [name, child] : root.children)
        Writer::Write(out, name, child);
    out += "</store>\n";
    return out;
}
} // namespace

const std::string& StandardSchemaText()
{
    static const std::string text = Build({
        {"schemas.asset.1.asset", {{"author", 3}, {"revision", 6}, {"comments", 3}, {"updates", 13}}},
        {"schemas.gfx.1.set", {{"bbox", 16}}},
        {"schemas.gfx.1.node", {{"bbox", 16}}},
    });
    return text;
}

const std::string& CustomSchemaText()
{
    // A schema with an empty member list still counts: its entry sets the schema pointer, so it is
    // written as a node container without properties.
    static const std::string text = Build({
        {"vyx.type.bbox", {{"minmax", 16}}},
        {"vyx.type.plane", {{"coef", 16}}},
        {"vyx.type.buffer", {{"stream", 13}, {"offset", 10}, {"size", 10}}},
        {"vyx.base", {{"interface_id", 3}}},
        {"vyx.world", {}},
        {"vyx.node.spatial", {}},
        {"vyx.node.render", {{"type", 9}, {"flag", 14}}},
        {"vyx.node.geometry", {{"worldmatrix", 23}}},
        {"vyx.node.circle", {{"center", 16}, {"radius", 16}}},
        {"vyx.render.item", {{"worldmatrix", 23}}},
        {"vyx.render.geom", {}},
        {"vyx.render.simple mesh", {{"indexing", 9}, {"use shorts", 7}}},
        {"vyx.render.texture", {}},
        {"vyx.stream.vertex", {{"page_id", 13}, {"offset", 13}, {"size", 13}}},
        {"vyx.stream.index", {{"page_id", 13}, {"offset", 13}, {"size", 13}, {"isShort", 13}}},
        {"vyx.format.vertex", {}},
        {"vyx.VertexField",
         {{"FieldType", 13},
          {"FieldUsage", 13},
          {"Offset", 13},
          {"StreamIndex", 13},
          {"UsageIndex", 13},
          {"InstanceCount", 13}}},
        {"vyx.TextureInstance", {}},
        {"vyx.effect.instance", {}},
        {"vyx.primitive.range", {{"lower", 17}, {"upper", 17}}},
        {"vyx.primitive.circle", {{"radius", 17}, {"center", 19}, {"normal", 19}}},
        {"vyx.primitive.arc",
         {{"radius", 17}, {"center", 19}, {"normal", 19}, {"start_angle", 17}, {"end_angle", 17}}},
        {"vyx.primitive.cylinder", {{"radius", 17}, {"top_center", 19}, {"bottom_center", 19}}},
        {"vyx.fragment", {}},
        {"vyx.camera", {}},
        {"vyx.lighting", {}},
        {"vyx.basiclight", {}},
        {"vyx.view", {}},
    });
    return text;
}

} // namespace Serialization
} // namespace Vyx
