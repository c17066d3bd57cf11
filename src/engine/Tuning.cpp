/*
 * Turns Scala scale and keyboard-mapping text into a table of per-key pitches in MIDI note units,
 * and also supplies the built-in scales. parseScale reads a description, a note count and that
 * many pitch lines into a Scale. parseMapping reads five bounded integers, a reference frequency,
 * an octave degree and the pattern entries into a Mapping. buildTable then places every key
 * relative to the mapping's reference key, whose pitch follows from the reference frequency with
 * A4 taken as 440 Hz at key 69. Each of the three returns an empty string on success and a
 * readable message otherwise, and writes its out parameter only on success.
 */
#include "engine/Tuning.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// Twelve-tone equal temperament: every key sounds at its own number and every key is playable.
TuningTable TuningTable::standard() noexcept
{
    TuningTable table;
    for (int key = 0; key < numKeys; ++key)
    {
        table.pitches[(size_t) key] = static_cast<float> (key);
        table.playable[(size_t) key] = 1;
    }
    return table;
}

namespace tuning
{
namespace
{
    constexpr double centsPerOctave = 1200.0;
    constexpr double a4Hz = 440.0;
    constexpr double a4Key = 69.0;
    constexpr int highestKey = TuningTable::numKeys - 1;
    // Integers in these files are note numbers, counts and degrees: nine digits is plenty.
    constexpr std::size_t maxIntegerDigits = 9;

    // The text's lines one at a time, with line numbers, skipping the "!" comments.
    class LineReader
    {
    public:
        explicit LineReader (std::string_view textToRead) : text (textToRead) {}

        // The next line that is not a comment, trimmed; false at the end of the text.
        bool next (std::string_view& line)
        {
            while (position < text.size())
            {
                // When no newline is left, find returns npos and the min clamps it to the end. A
                // last line with no newline is still read, and position then moves past the end,
                // which stops the loop.
                const auto end = std::min (text.find ('\n', position), text.size());
                auto raw = text.substr (position, end - position);
                position = end + 1;
                // The count includes comment lines, so messages quote the line's real position in
                // the text.
                ++number;

                // Only a '!' in the very first column marks a comment; a line with spaces before
                // the '!' is read as content.
                if (! raw.empty() && raw.front() == '!')
                    continue;

                line = trim (raw);
                return true;
            }
            return false;
        }

        int lineNumber() const noexcept { return number; }

        static std::string_view trim (std::string_view s)
        {
            // Newline is not in the set because lines are already split on it.
            const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
            while (! s.empty() && isSpace (s.front()))
                s.remove_prefix (1);
            while (! s.empty() && isSpace (s.back()))
                s.remove_suffix (1);
            return s;
        }

    private:
        std::string_view text;
        std::size_t position = 0;
        int number = 0;
    };

    // The line's first word: what a value line holds before any label or remark.
    std::string_view firstWord (std::string_view line)
    {
        // The line is trimmed by next(), so the first word starts at its first character.
        const auto end = line.find_first_of (" \t");
        return end == std::string_view::npos ? line : line.substr (0, end);
    }

    bool isDigits (std::string_view s)
    {
        return ! s.empty() && std::all_of (s.begin(), s.end(), [] (char c) { return c >= '0' && c <= '9'; });
    }

    bool parseInteger (std::string_view word, int& out)
    {
        // Nine digits at most keep the value below 1,000,000,000, so from_chars cannot overflow an
        // int. A lone "-" and a "+" sign both fail.
        const bool negative = ! word.empty() && word.front() == '-';
        const auto digits = negative ? word.substr (1) : word;
        if (! isDigits (digits) || digits.size() > maxIntegerDigits)
            return false;

        int value = 0;
        std::from_chars (digits.data(), digits.data() + digits.size(), value);
        out = negative ? -value : value;
        return true;
    }

    // Examples: "-.5" gives whole "" and fraction "5" and is accepted as -0.5; "." and "1e3" are
    // rejected. The sign is stripped before conversion and applied again from the word's first
    // character.
    bool parseDecimal (std::string_view word, double& out)
    {
        // Digits with at most one point and an optional sign: no exponents, no words.
        const bool signed_ = ! word.empty() && (word.front() == '-' || word.front() == '+');
        const auto body = signed_ ? word.substr (1) : word;
        const auto point = body.find ('.');
        const auto whole = body.substr (0, point);
        const auto fraction = point == std::string_view::npos ? std::string_view() : body.substr (point + 1);

        if ((whole.empty() && fraction.empty()) || (! whole.empty() && ! isDigits (whole))
            || (! fraction.empty() && ! isDigits (fraction)) || body.size() > 64)
            return false;

        // from_chars takes no leading "+", and "5." or ".5" as they come.
        std::string copy (body);
        double value = 0.0;
        const auto result = std::from_chars (copy.data(), copy.data() + copy.size(), value, std::chars_format::fixed);
        if (result.ec != std::errc() || ! std::isfinite (value))
            return false;

        out = word.front() == '-' ? -value : value;
        return true;
    }

    // A pitch line: cents when it has a point, else a ratio "a/b" or a whole number "a".
    bool parsePitch (std::string_view word, double& cents)
    {
        // Any point makes the word cents, so "3.0" means 3 cents and not a ratio of 3. Without a
        // point, "3/2" gives 1200 * log2(1.5), about 701.96 cents, and a bare "5" is read as 5/1.
        if (word.find ('.') != std::string_view::npos)
            return parseDecimal (word, cents);

        const auto slash = word.find ('/');
        const auto numeratorText = word.substr (0, slash);
        const auto denominatorText = slash == std::string_view::npos ? std::string_view ("1") : word.substr (slash + 1);
        double numerator = 0.0, denominator = 0.0;

        // Both parts must be plain digits, so signs and points are refused before conversion. A
        // zero numerator or denominator is rejected.
        if (! isDigits (numeratorText) || ! isDigits (denominatorText)
            || ! parseDecimal (numeratorText, numerator) || ! parseDecimal (denominatorText, denominator)
            || numerator <= 0.0 || denominator <= 0.0)
            return false;

        cents = centsPerOctave * std::log2 (numerator / denominator);
        return std::isfinite (cents);
    }

    std::string lineMessage (const char* what, const LineReader& reader, std::string_view line)
    {
        // Only the first 40 characters of the line are quoted, with "..." marking a cut.
        constexpr std::size_t quoted = 40;
        std::string shown (line.substr (0, quoted));
        if (line.size() > quoted)
            shown += "...";
        return std::string (what) + " (line " + std::to_string (reader.lineNumber()) + ": \"" + shown + "\")";
    }

    // Rounds towards negative infinity, where C++ division truncates: -1 / 12 gives q = 0 with
    // remainder -1, and the signs differ, so the result is -1. b must not be 0.
    std::int64_t floorDivide (std::int64_t a, std::int64_t b) noexcept
    {
        const auto q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }

    // The cents of any degree, below 0 or past the period included.
    double degreeCents (const Scale& scale, std::int64_t degree)
    {
        // The last entry of cents is the period. For a 12-note scale ending at 1200 and degree -1:
        // periods = -1, step = 11, so the result is -1200 + cents[10] = -100. Degree 0 gives 0.
        // The scale must not be empty.
        const auto size = (std::int64_t) scale.cents.size();
        const auto periods = floorDivide (degree, size);
        const auto step = degree - periods * size;
        return (double) periods * scale.cents.back() + (step == 0 ? 0.0 : scale.cents[(size_t) (step - 1)]);
    }

    // The cents of a key above degree 0, or false when the mapping leaves it out.
    bool keyCents (const Scale& scale, const Mapping& mapping, int key, double& cents)
    {
        // Pattern size 0 is a linear mapping, in which each key moves one scale degree from the
        // middle key.
        const std::int64_t fromMiddle = key - mapping.middleKey;

        if (mapping.size == 0)
        {
            cents = degreeCents (scale, fromMiddle);
            return true;
        }

        // Example with size 12 and middle key 60: key 59 gives fromMiddle -1, patterns -1 and slot
        // 11, so its cents are degree degrees[11] lowered by one octave degree.
        const auto patterns = floorDivide (fromMiddle, mapping.size);
        const auto slot = fromMiddle - patterns * mapping.size;
        const int degree = slot < (std::int64_t) mapping.degrees.size() ? mapping.degrees[(size_t) slot] : unmappedKey;
        if (degree == unmappedKey)
            return false;

        // An octave degree of 0 means the scale's own period, its last degree.
        const int octave = mapping.octaveDegree > 0 ? mapping.octaveDegree : (int) scale.cents.size();
        cents = degreeCents (scale, degree) + (double) patterns * degreeCents (scale, octave);
        return true;
    }

    Scale scaleOfCents (std::string description, std::vector<double> cents)
    {
        return { std::move (description), std::move (cents) };
    }

    Scale equalDivisions (const char* description, int steps, double periodCents)
    {
        // Example: 12 steps of 1200 give 100, 200, …, 1200, so the period is the last entry, as
        // degreeCents expects.
        std::vector<double> cents;
        for (int k = 1; k <= steps; ++k)
            cents.push_back (periodCents * k / steps);
        return scaleOfCents (description, std::move (cents));
    }

    Scale ofRatios (const char* description, std::initializer_list<std::pair<int, int>> ratios)
    {
        std::vector<double> cents;
        for (const auto& [numerator, denominator] : ratios)
            cents.push_back (centsPerOctave * std::log2 ((double) numerator / denominator));
        return scaleOfCents (description, std::move (cents));
    }
}

std::string parseScale (std::string_view text, Scale& out)
{
    LineReader reader (text);
    std::string_view line;

    // The first non-comment line is the description, even when it is blank.
    if (! reader.next (line))
        return "This is not a Scala scale: it has no description line";
    Scale scale;
    scale.description = std::string (line);

    if (! reader.next (line))
        return "This is not a Scala scale: the number of notes is missing";

    int count = 0;
    // Only the first word counts, so text after the number is ignored. A blank count line fails
    // here.
    if (! parseInteger (firstWord (line), count))
        return lineMessage ("This is not a Scala scale: the number of notes is not a whole number", reader, line);
    if (count < 1 || count > maxScaleSize)
        return lineMessage ("The scale must have between 1 and 4096 notes", reader, line);

    while ((int) scale.cents.size() < count)
    {
        if (! reader.next (line))
            return "The scale ends after " + std::to_string (scale.cents.size()) + " of its " + std::to_string (count) + " notes";

        // Blank lines among the notes are skipped and not counted. Lines after the last note are
        // never read.
        if (line.empty())
            continue;

        double cents = 0.0;
        if (! parsePitch (firstWord (line), cents))
            return lineMessage ("This scale note is neither cents (with a point) nor a positive ratio", reader, line);
        scale.cents.push_back (cents);
    }

    out = std::move (scale);
    return {};
}

std::string parseMapping (std::string_view text, Mapping& out)
{
    LineReader reader (text);
    std::string_view line;
    Mapping mapping;

    struct Field
    {
        int* value;
        const char* name;
        int low, high;
    };
    // Fields are parsed in file order and written through these pointers into the local mapping;
    // out is untouched if any one fails.
    const Field fields[] = {
        { &mapping.size, "pattern size", 0, maxMappingSize },
        { &mapping.firstKey, "first key", 0, highestKey },
        { &mapping.lastKey, "last key", 0, highestKey },
        { &mapping.middleKey, "middle key", 0, highestKey },
        { &mapping.referenceKey, "reference key", 0, highestKey },
    };

    for (const auto& field : fields)
    {
        if (! reader.next (line))
            return std::string ("This is not a Scala keyboard mapping: the ") + field.name + " is missing";
        // Blank lines are not skipped in this header, so an empty line fails as not a whole
        // number.
        if (! parseInteger (firstWord (line), *field.value) || *field.value < field.low || *field.value > field.high)
            return lineMessage ((std::string ("The mapping's ") + field.name + " must be a whole number from "
                                 + std::to_string (field.low) + " to " + std::to_string (field.high)).c_str(),
                                reader, line);
    }

    if (! reader.next (line))
        return "This is not a Scala keyboard mapping: the reference frequency is missing";
    // Zero and negative frequencies are refused; parseDecimal has already refused non-finite
    // values.
    if (! parseDecimal (firstWord (line), mapping.referenceHz) || ! (mapping.referenceHz > 0.0))
        return lineMessage ("The mapping's reference frequency must be a positive number of hertz", reader, line);

    if (! reader.next (line))
        return "This is not a Scala keyboard mapping: the octave degree is missing";
    if (! parseInteger (firstWord (line), mapping.octaveDegree) || mapping.octaveDegree < 0 || mapping.octaveDegree > maxScaleSize)
        return lineMessage ("The mapping's octave degree must be a whole number from 0 to 4096", reader, line);

    // Pattern entries: a degree, or "x" for a key left silent. Entries a file leaves off are silent.
    while ((int) mapping.degrees.size() < mapping.size && reader.next (line))
    {
        if (line.empty())
            continue;

        const auto word = firstWord (line);
        int degree = unmappedKey;
        if (word != "x" && word != "X" && (! parseInteger (word, degree) || degree < 0 || degree > maxScaleSize))
            return lineMessage ("A mapping entry must be a scale degree from 0 to 4096, or x", reader, line);
        mapping.degrees.push_back (degree);
    }
    // Missing entries are padded with unmappedKey, so every slot from 0 to size - 1 exists when
    // keyCents looks it up.
    mapping.degrees.resize ((size_t) mapping.size, unmappedKey);

    out = std::move (mapping);
    return {};
}

std::string buildTable (const Scale& scale, const Mapping& mapping, TuningTable& out)
{
    if (scale.cents.empty())
        return "The scale has no notes";

    double referenceCents = 0.0;
    // Every other key is placed relative to the reference key, so that key must have a degree.
    if (! keyCents (scale, mapping, mapping.referenceKey, referenceCents))
        return "The mapping leaves its reference key " + std::to_string (mapping.referenceKey) + " without a scale degree";

    // The frequency is converted to a MIDI pitch: 440 Hz gives 69, and 261.63 Hz gives about 60.
    const double referencePitch = a4Key + 12.0 * std::log2 (mapping.referenceHz / a4Hz);
    TuningTable table;

    for (int key = 0; key < TuningTable::numKeys; ++key)
    {
        double cents = 0.0;
        // Example with a 12-step scale and reference key 69 at 440 Hz: key 70 lies 100 cents above
        // the reference and gets pitch 69 + 100 / 100 = 70.
        const bool mapped = key >= mapping.firstKey && key <= mapping.lastKey && keyCents (scale, mapping, key, cents);
        const double pitch = referencePitch + (cents - referenceCents) / 100.0;

        // An unplayable key keeps its own key number as its pitch. A playable key is clamped to
        // the range lowestPitch to highestPitch.
        table.playable[(size_t) key] = mapped && std::isfinite (pitch) ? 1 : 0;
        table.pitches[(size_t) key] = table.playable[(size_t) key] != 0
                                          ? static_cast<float> (std::clamp (pitch, (double) lowestPitch, (double) highestPitch))
                                          : static_cast<float> (key);
    }

    // The output is replaced whole, and only once every key has been computed.
    out = table;
    return {};
}

const std::vector<std::string>& choiceNames()
{
    // Built once, on the first call, and shared by reference afterwards.
    static const std::vector<std::string> names { "Standard", "19-Tone Equal", "31-Tone Equal", "Bohlen-Pierce",
                                                  "Just Intonation", "Loaded Scale" };
    return names;
}

Scale builtInScale (int choice)
{
    // Any choice not listed, as well as standardChoice, gets twelve-tone equal temperament.
    switch (choice)
    {
        case edo19Choice: return equalDivisions ("19 equal steps to the octave", 19, centsPerOctave);
        case edo31Choice: return equalDivisions ("31 equal steps to the octave", 31, centsPerOctave);
        case bohlenPierceChoice:
            // Thirteen just steps to the twelfth (3/1) instead of the octave.
            return ofRatios ("Bohlen-Pierce, just", { { 27, 25 }, { 25, 21 }, { 9, 7 }, { 7, 5 }, { 75, 49 }, { 5, 3 }, { 9, 5 },
                                                     { 49, 25 }, { 15, 7 }, { 7, 3 }, { 63, 25 }, { 25, 9 }, { 3, 1 } });
        case justChoice:
            // The 2/1 at the end is the period, so degrees above 12 repeat this pattern in later
            // octaves.
            return ofRatios ("Five-limit just intonation on C", { { 16, 15 }, { 9, 8 }, { 6, 5 }, { 5, 4 }, { 4, 3 }, { 45, 32 },
                                                                  { 3, 2 }, { 8, 5 }, { 5, 3 }, { 9, 5 }, { 15, 8 }, { 2, 1 } });
        case standardChoice:
        default:
            return equalDivisions ("12 equal steps to the octave", 12, centsPerOctave);
    }
}
}
