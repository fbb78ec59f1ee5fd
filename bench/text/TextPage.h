#pragma once

// The page the text benchmarks lay out: five paragraphs of prose (about
// 4,000 characters) in DejaVu Sans at height 12, in a column 600 wide.

#include <string>
#include <vector>

namespace BenchText
{
inline const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr float kHeight = 12.0f;
inline constexpr float kWidth = 600.0f;

// Five paragraphs of plain prose, each made of sentences drawn in a fixed
// order from a small stock.
inline const std::vector<std::u16string>& Paragraphs()
{
    static const std::vector<std::u16string> paragraphs = []
    {
        const char16_t* sentences[] = {
            u"The river had risen in the night, and by morning the lower meadow lay under a sheet of grey water.",
            u"Nobody in the village could remember a spring like it, though the oldest of them claimed to.",
            u"She walked along the embankment with her coat buttoned to the chin, counting the posts of the old fence.",
            u"Beyond the bridge the road turned sharply to the left and climbed between two rows of bare poplars.",
            u"A cart stood abandoned halfway up the hill, its wheels sunk to the axles in the soft clay.",
            u"From the top one could see the whole valley, the church tower, the mill and the long roofs of the farms.",
            u"The wind carried the sound of bells from somewhere further off, faint and broken by the gusts.",
            u"He had promised to write as soon as he arrived, but no letter had come in the three weeks since.",
            u"In the kitchen the kettle was singing on the stove, and the smell of bread filled the narrow hall.",
            u"They talked for a long time about nothing in particular, the weather, the price of coal, the new school.",
            u"When the lamps were lit the room seemed smaller, and the shadows gathered in the corners like cats.",
        };
        std::vector<std::u16string> out;
        int next = 0;
        for (int p = 0; p < 5; ++p)
        {
            std::u16string text;
            while (text.size() < 780)
            {
                if (!text.empty())
                    text += u' ';
                text += sentences[next % 11];
                next += 3;
            }
            out.push_back(text);
        }
        return out;
    }();
    return paragraphs;
}

// The paragraphs as multi-line-text markup.
inline std::u16string Markup()
{
    std::u16string markup;
    for (const std::u16string& p : Paragraphs())
    {
        if (!markup.empty())
            markup += u"\\P";
        markup += p;
    }
    return markup;
}

} // namespace BenchText
