/*
 * Builds the fixed texts that the text benchmarks lay out, together with the font path, height and
 * column width for them. Each page is five paragraphs put together from a small stock of sentences
 * by index arithmetic, with no random numbers, so every run gets the same text. The three page
 * functions build their paragraphs once, on the first call, and then hand out a reference to the
 * same vector. The mixed page is derived from the English one, so a change to the English stock
 * changes both. MarkupOf joins paragraphs into one markup string, and Markup does so for the
 * English page.
 */
#pragma once

// The pages the text benchmarks lay out: five paragraphs of prose (about
// 4,000 characters) in DejaVu Sans at height 12, in a column 600 wide; the
// same prose in Arabic, and in English with Chinese sentences between.

#include <string>
#include <vector>

namespace BenchText
{
// An absolute path, so the face has to be installed at this place on the machine that runs the
// benchmark; nothing here checks for it.
inline const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr float kHeight = 12.0f;
// In the same units as kHeight: the column is 50 heights wide (600 / 12), so a paragraph of 780
// characters or more has to wrap over several lines.
inline constexpr float kWidth = 600.0f;

// Five paragraphs of plain prose, each made of sentences drawn in a fixed
// order from a small stock.
inline const std::vector<std::u16string>& Paragraphs()
{
    // Built by the first caller and kept until the program ends, so references to it stay valid.
    // That first call also pays for the building: make it before a timed section if the cost
    // should not be counted. Later calls only return the reference.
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
        // Declared outside the paragraph loop, so each paragraph goes on in the stock where the
        // last one stopped instead of all five opening with the same sentence.
        int next = 0;
        for (int p = 0; p < 5; ++p)
        {
            std::u16string text;
            // The length is tested before a sentence is added, so a paragraph always ends with a
            // whole sentence and passes 780 by less than one sentence and its space.
            while (text.size() < 780)
            {
                if (!text.empty())
                    text += u' ';
                // The 11 is the number of entries in `sentences` and must change with it: too
                // large reads past the array, too small leaves the last entries out.
                text += sentences[next % 11];
                // 3 and 11 share no factor, so the walk takes 0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8 and
                // uses every sentence once before it comes back to 0.
                next += 3;
            }
            out.push_back(text);
        }
        return out;
    }();
    return paragraphs;
}

// Five paragraphs of at least `length` characters, each of sentences drawn
// in a fixed order from `sentences`, `separator` between them.
inline std::vector<std::u16string> ParagraphsOf(const std::vector<std::u16string>& sentences, size_t length,
                                                const std::u16string& separator)
{
    // The same walk as in Paragraphs(), but over a stock of the caller's. `sentences` must not be
    // empty, since its size is the divisor of the modulo below.
    std::vector<std::u16string> out;
    size_t next = 0;
    for (int p = 0; p < 5; ++p)
    {
        std::u16string text;
        // Counts UTF-16 units, so a character outside the Basic Multilingual Plane would count as
        // two.
        while (text.size() < length)
        {
            if (!text.empty())
                text += separator;
            text += sentences[next % sentences.size()];
            // The step reaches the whole stock only if its size is not a multiple of 3. With 12
            // sentences the walk would be 0, 3, 6, 9, 0 and eight of them would never appear; the
            // Arabic stock has 11.
            next += 3;
        }
        out.push_back(text);
    }
    return out;
}

// The Arabic page: the same prose in Arabic (about 3,900 characters), for
// Amiri. Each paragraph ends at its last word: a full stop there would take
// the paragraph's direction rather than the Arabic text's.
inline const std::vector<std::u16string>& ArabicParagraphs()
{
    static const std::vector<std::u16string> paragraphs = []
    {
        std::vector<std::u16string> out = ParagraphsOf(
        {
            u"\u0627\u0631\u062A\u0641\u0639 \u0627\u0644\u0646\u0647\u0631 \u0641\u064A \u0627\u0644\u0644\u064A\u0644\u060C "
            u"\u0648\u0641\u064A \u0627\u0644\u0635\u0628\u0627\u062D \u0643\u0627\u0646 \u0627\u0644\u0645\u0631\u062C "
            u"\u0627\u0644\u0633\u0641\u0644\u064A \u062A\u062D\u062A \u0635\u0641\u062D\u0629 \u0645\u0646 "
            u"\u0627\u0644\u0645\u0627\u0621 \u0627\u0644\u0631\u0645\u0627\u062F\u064A.",
            u"\u0644\u0645 \u064A\u062A\u0630\u0643\u0631 \u0623\u062D\u062F \u0641\u064A \u0627\u0644\u0642\u0631\u064A\u0629 "
            u"\u0631\u0628\u064A\u0639\u0627 \u0645\u062B\u0644\u0647\u060C \u0645\u0639 \u0623\u0646 "
            u"\u0623\u0643\u0628\u0631\u0647\u0645 \u0633\u0646\u0627 \u0627\u062F\u0639\u0649 \u0630\u0644\u0643.",
            u"\u0645\u0634\u062A \u0639\u0644\u0649 \u0637\u0648\u0644 \u0627\u0644\u0633\u062F "
            u"\u0648\u0645\u0639\u0637\u0641\u0647\u0627 \u0645\u0632\u0631\u0631 \u062D\u062A\u0649 "
            u"\u0627\u0644\u0630\u0642\u0646\u060C \u062A\u0639\u062F \u0623\u0639\u0645\u062F\u0629 "
            u"\u0627\u0644\u0633\u064A\u0627\u062C \u0627\u0644\u0642\u062F\u064A\u0645.",
            u"\u0628\u0639\u062F \u0627\u0644\u062C\u0633\u0631 \u0627\u0646\u0639\u0637\u0641 \u0627\u0644\u0637\u0631\u064A\u0642 "
            u"\u0628\u062D\u062F\u0629 \u0625\u0644\u0649 \u0627\u0644\u064A\u0633\u0627\u0631 \u0648\u0635\u0639\u062F "
            u"\u0628\u064A\u0646 \u0635\u0641\u064A\u0646 \u0645\u0646 \u0623\u0634\u062C\u0627\u0631 "
            u"\u0627\u0644\u062D\u0648\u0631 \u0627\u0644\u0639\u0627\u0631\u064A\u0629.",
            u"\u0643\u0627\u0646\u062A \u0639\u0631\u0628\u0629 \u0645\u062A\u0631\u0648\u0643\u0629 \u0641\u064A "
            u"\u0645\u0646\u062A\u0635\u0641 \u0627\u0644\u062A\u0644\u060C \u0648\u0642\u062F \u063A\u0627\u0635\u062A "
            u"\u0639\u062C\u0644\u0627\u062A\u0647\u0627 \u062D\u062A\u0649 \u0627\u0644\u0645\u062D\u0627\u0648\u0631 "
            u"\u0641\u064A \u0627\u0644\u0637\u064A\u0646 \u0627\u0644\u0637\u0631\u064A.",
            u"\u0645\u0646 \u0627\u0644\u0642\u0645\u0629 \u0643\u0627\u0646 \u0627\u0644\u0645\u0631\u0621 "
            u"\u064A\u0631\u0649 \u0627\u0644\u0648\u0627\u062F\u064A \u0643\u0644\u0647\u060C \u0628\u0631\u062C "
            u"\u0627\u0644\u0643\u0646\u064A\u0633\u0629 \u0648\u0627\u0644\u0637\u0627\u062D\u0648\u0646\u0629 "
            u"\u0648\u0627\u0644\u0633\u0642\u0648\u0641 \u0627\u0644\u0637\u0648\u064A\u0644\u0629 "
            u"\u0644\u0644\u0645\u0632\u0627\u0631\u0639.",
            u"\u062D\u0645\u0644\u062A \u0627\u0644\u0631\u064A\u062D \u0635\u0648\u062A \u0623\u062C\u0631\u0627\u0633 "
            u"\u0645\u0646 \u0645\u0643\u0627\u0646 \u0623\u0628\u0639\u062F\u060C \u062E\u0627\u0641\u062A\u0627 "
            u"\u0648\u0645\u062A\u0642\u0637\u0639\u0627 \u0628\u0627\u0644\u0647\u0628\u0627\u062A.",
            u"\u0643\u0627\u0646 \u0642\u062F \u0648\u0639\u062F \u0628\u0623\u0646 \u064A\u0643\u062A\u0628 "
            u"\u062D\u0627\u0644\u0645\u0627 \u064A\u0635\u0644\u060C \u0644\u0643\u0646 \u0644\u0645 "
            u"\u062A\u0635\u0644 \u0623\u064A \u0631\u0633\u0627\u0644\u0629 \u0641\u064A "
            u"\u0627\u0644\u0623\u0633\u0627\u0628\u064A\u0639 \u0627\u0644\u062B\u0644\u0627\u062B\u0629.",
            u"\u0641\u064A \u0627\u0644\u0645\u0637\u0628\u062E \u0643\u0627\u0646 \u0627\u0644\u0625\u0628\u0631\u064A\u0642 "
            u"\u064A\u063A\u0646\u064A \u0639\u0644\u0649 \u0627\u0644\u0645\u0648\u0642\u062F\u060C "
            u"\u0648\u0631\u0627\u0626\u062D\u0629 \u0627\u0644\u062E\u0628\u0632 \u062A\u0645\u0644\u0623 "
            u"\u0627\u0644\u0645\u0645\u0631 \u0627\u0644\u0636\u064A\u0642.",
            u"\u062A\u062D\u062F\u062B\u0648\u0627 \u0637\u0648\u064A\u0644\u0627 \u0639\u0646 \u0644\u0627 "
            u"\u0634\u064A\u0621 \u0628\u0639\u064A\u0646\u0647\u060C \u0639\u0646 \u0627\u0644\u0637\u0642\u0633 "
            u"\u0648\u0633\u0639\u0631 \u0627\u0644\u0641\u062D\u0645 \u0648\u0627\u0644\u0645\u062F\u0631\u0633\u0629 "
            u"\u0627\u0644\u062C\u062F\u064A\u062F\u0629.",
            u"\u0639\u0646\u062F\u0645\u0627 \u0623\u0636\u064A\u0626\u062A \u0627\u0644\u0645\u0635\u0627\u0628\u064A\u062D "
            u"\u0628\u062F\u062A \u0627\u0644\u063A\u0631\u0641\u0629 \u0623\u0635\u063A\u0631\u060C "
            u"\u0648\u062A\u062C\u0645\u0639\u062A \u0627\u0644\u0638\u0644\u0627\u0644 \u0641\u064A "
            u"\u0627\u0644\u0632\u0648\u0627\u064A\u0627 \u0645\u062B\u0644 \u0627\u0644\u0642\u0637\u0637.",
        },
        780, u" ");
        // Drops exactly one UTF-16 unit, the closing full stop, so every sentence in the stock has
        // to end with one: any of them can come last in a paragraph. The full stops inside the
        // paragraph stay.
        for (std::u16string& p : out)
            p.pop_back();
        return out;
    }();
    return paragraphs;
}

// The mixed page: English prose with a Chinese sentence after each English
// one (about 3,300 characters, a quarter of them ideographs), for DejaVu Sans,
// which has no ideographs: they fall back to a CJK face.
inline const std::vector<std::u16string>& MixedCjkParagraphs()
{
    static const std::vector<std::u16string> paragraphs = []
    {
        // These carry no punctuation or spaces of their own; the loop below adds the space that
        // parts each from the English that follows.
        const std::vector<std::u16string> chinese = {
            u"\u6CB3\u6C34\u5728\u591C\u91CC\u6DA8\u4E86\u8D77\u6765",
            u"\u6751\u91CC\u6CA1\u6709\u4EBA\u8BB0\u5F97\u8FD9\u6837\u7684\u6625\u5929",
            u"\u5979\u6CBF\u7740\u6CB3\u5824\u8D70\u7740\u6570\u7740\u65E7\u7BF1\u7B06\u7684\u67F1\u5B50",
            u"\u8FC7\u4E86\u6865\u8DEF\u5411\u5DE6\u6025\u8F6C",
            u"\u4ECE\u5C71\u9876\u53EF\u4EE5\u770B\u5230\u6574\u4E2A\u5C71\u8C37",
            u"\u98CE\u4ECE\u66F4\u8FDC\u7684\u5730\u65B9\u5E26\u6765\u949F\u58F0",
            u"\u53A8\u623F\u91CC\u6C34\u58F6\u5728\u7089\u5B50\u4E0A\u5531\u6B4C",
            u"\u4ED6\u4EEC\u8C08\u4E86\u5F88\u4E45",
            u"\u706F\u4EAE\u4E86\u4EE5\u540E\u623F\u95F4\u663E\u5F97\u66F4\u5C0F\u4E86",
            u"\u65E9\u4E0A\u4E0B\u9762\u7684\u8349\u5730\u90FD\u5728\u7070\u8272\u7684\u6C34\u4E0B",
            u"\u5C71\u4E0A\u6709\u4E00\u8F86\u88AB\u4E22\u5F03\u7684\u8F66",
        };
        // Calling Paragraphs() here builds the English page first if nobody has asked for it yet.
        // The reference stays good because that vector lives as long as the program.
        const std::vector<std::u16string>& english = Paragraphs();
        // Each English paragraph's sentences end in ". ": a Chinese sentence
        // goes after every one.
        std::vector<std::u16string> out;
        // Runs on across the paragraphs, so the Chinese sentences are used in stock order and
        // start again only after the last of them.
        size_t next = 0;
        for (const std::u16string& p : english)
        {
            std::u16string text;
            size_t at = 0;
            while (at < p.size())
            {
                size_t end = p.find(u". ", at);
                // The + 2 keeps the full stop and the space with the English sentence. For "A. B."
                // the first search finds 1 and sets end to 3, taking "A. "; the second finds
                // nothing and takes "B." up to the end.
                end = end == std::u16string::npos ? p.size() : end + 2;
                text += p.substr(at, end - at);
                // False for the paragraph's last sentence, which has no space after its full stop:
                // no Chinese follows it, and the paragraph ends in English.
                if (end < p.size())
                {
                    text += chinese[next++ % chinese.size()];
                    text += u' ';
                }
                at = end;
            }
            out.push_back(text);
        }
        return out;
    }();
    return paragraphs;
}

// Paragraphs as multi-line-text markup.
inline std::u16string MarkupOf(const std::vector<std::u16string>& paragraphs)
{
    std::u16string markup;
    for (const std::u16string& p : paragraphs)
    {
        // The mark goes between paragraphs only, not before the first: "a" and "b" give a\Pb. In
        // this markup \P starts a new paragraph.
        if (!markup.empty())
            markup += u"\\P";
        // The text goes in unescaped, so a backslash or brace in it would be read as markup. The
        // pages built here contain neither.
        markup += p;
    }
    return markup;
}

// The Latin paragraphs as multi-line-text markup.
inline std::u16string Markup()
{
    // Joins the paragraphs anew on each call, unlike Paragraphs() itself, so a benchmark that
    // should not time the joining keeps the returned string.
    return MarkupOf(Paragraphs());
}

} // namespace BenchText
