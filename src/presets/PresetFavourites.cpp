/*
 * Keeps the starred presets' keys in a set mirrored by a JSON file, and folds text for preset
 * search. toggle builds the changed set, writes all of it through jsontext::write and
 * platform::replaceFileContents, and only then adopts it, so the set in memory never runs ahead of
 * the file. Search lowers Latin letters by hand, swaps marked letters for plain ones from a table,
 * and requires each query word as a substring of the folded fields.
 */
#include "presets/PresetFavourites.h"

#include "platform/SafeFileWrite.h"
#include "presets/JsonText.h"

namespace
{
    constexpr const char* storeName = "vault.favourites";
    constexpr const char* listKey = "favourites";
}

PresetFavourites::PresetFavourites (juce::File storeFile)
    : file (std::move (storeFile))
{
    reload();
}

juce::File PresetFavourites::storeIn (const juce::File& userPresetFolder)
{
    return userPresetFolder.getChildFile (storeName);
}

juce::String PresetFavourites::keyOf (const PresetManager::Preset& preset)
{
    // The prefixes keep apart a factory preset and a user file that share a name.
    return preset.isFactory ? "factory:" + preset.name : "file:" + preset.file.getFileName();
}

bool PresetFavourites::contains (const PresetManager::Preset& preset) const
{
    return keys.count (keyOf (preset)) > 0;
}

void PresetFavourites::reload()
{
    keys.clear();

    // A store larger than the preset size limit is ignored and holds no favourites.
    if (file.getSize() > PresetManager::maximumPresetFileSize)
        return;

    // A missing or malformed file parses to something without a favourites array, which leaves the
    // set empty. Entries that are not strings are skipped.
    const auto stored = juce::JSON::parse (file.loadFileAsString());
    if (const auto* list = stored[listKey].getArray())
        for (const auto& key : *list)
            if (key.isString())
                keys.insert (key.toString());
}

juce::Result PresetFavourites::toggle (const PresetManager::Preset& preset)
{
    // Works on a copy, so a failed write leaves keys as they were. An erase that removes nothing
    // means the key was absent, and it is added instead.
    auto next = keys;
    const auto key = keyOf (preset);
    if (! next.erase (key))
        next.insert (key);

    juce::Array<juce::var> list;
    // A std::set iterates in sorted order, so the file lists its keys sorted.
    for (const auto& k : next)
        list.add (k);

    auto* root = new juce::DynamicObject();
    root->setProperty (listKey, list);
    // The list holds only strings, so the decimal places never come into play.
    const auto text = jsontext::write (juce::var (root), 0) + juce::newLine;
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // The folder is created first when it does not exist; the file cannot be written without it.
    if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
        if (const auto created = folder.createDirectory(); created.failed())
            return created;

    if (const auto written = platform::replaceFileContents (file, bytes); written.failed())
        return written;

    keys = std::move (next);
    return juce::Result::ok();
}

//==============================================================================
namespace presetsearch
{
    namespace
    {
        struct Fold
        {
            const char* accented; // UTF-8
            const char* plain;
        };

        // Latin letters with marks, after lower-casing, and what they read as.
        const Fold folds[] = {
            { "\xc3\xa0\xc3\xa1\xc3\xa2\xc3\xa3\xc3\xa4\xc3\xa5\xc4\x81\xc4\x83\xc4\x85", "a" },
            { "\xc3\xa7\xc4\x87\xc4\x89\xc4\x8b\xc4\x8d", "c" },
            { "\xc4\x8f\xc4\x91", "d" },
            { "\xc3\xa8\xc3\xa9\xc3\xaa\xc3\xab\xc4\x93\xc4\x95\xc4\x97\xc4\x99\xc4\x9b", "e" },
            { "\xc4\x9d\xc4\x9f\xc4\xa1\xc4\xa3", "g" },
            { "\xc3\xac\xc3\xad\xc3\xae\xc3\xaf\xc4\xa9\xc4\xab\xc4\xad\xc4\xaf\xc4\xb1", "i" },
            { "\xc4\xba\xc4\xbc\xc4\xbe\xc5\x82", "l" },
            { "\xc3\xb1\xc5\x84\xc5\x86\xc5\x88", "n" },
            { "\xc3\xb2\xc3\xb3\xc3\xb4\xc3\xb5\xc3\xb6\xc3\xb8\xc5\x8d\xc5\x8f\xc5\x91", "o" },
            { "\xc5\x95\xc5\x97\xc5\x99", "r" },
            { "\xc5\x9b\xc5\x9d\xc5\x9f\xc5\xa1", "s" },
            { "\xc5\xa3\xc5\xa5", "t" },
            { "\xc3\xb9\xc3\xba\xc3\xbb\xc3\xbc\xc5\xa9\xc5\xab\xc5\xad\xc5\xaf\xc5\xb1\xc5\xb3", "u" },
            { "\xc3\xbd\xc3\xbf\xc5\xb7", "y" },
            { "\xc5\xba\xc5\xbc\xc5\xbe", "z" },
            { "\xc3\x9f", "ss" },
            { "\xc3\xa6", "ae" },
            { "\xc5\x93", "oe" },
        };

        // Lower case for Latin-1 and Latin Extended-A by hand: the C library's answer depends
        // on the process's locale, which a plug-in does not choose.
        juce::juce_wchar lowerLatin (juce::juce_wchar c)
        {
            if (c < 0x80)
                return juce::CharacterFunctions::toLowerCase (c);
            // Each code in this block, except 0xD7, maps to the code 0x20 above it.
            if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
                return c + 0x20;
            // In these ranges upper and lower case alternate. An upper-case code of the right
            // parity becomes the next code: 0x100, even in the first range, gives 0x101, while
            // 0x101 stays as it is.
            const bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
            const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
            if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1))
                return c + 1;
            return c;
        }

        juce::String plainOf (juce::juce_wchar c)
        {
            // Searches the table in order. A character found in no entry is kept unchanged.
            for (const auto& fold : folds)
                if (juce::String::fromUTF8 (fold.accented).containsChar (c))
                    return fold.plain;
            return juce::String::charToString (c);
        }
    }

    juce::String fold (const juce::String& text)
    {
        juce::String folded;
        for (auto c : text)
        {
            const auto lower = lowerLatin (c);
            // Lowered ASCII is kept as it is. Anything else goes through the table, where some
            // letters become two.
            folded << (lower < 0x80 ? juce::String::charToString (lower) : plainOf (lower));
        }
        return folded;
    }

    bool matches (const PresetManager::Preset& preset, const juce::String& query)
    {
        // The fields are joined with spaces, and query words hold no spaces, so no word can match
        // across the end of one field and the start of the next.
        const auto haystack = fold (preset.name + " " + preset.category + " " + preset.description);

        // The query is folded and then split on spaces, and empty tokens are skipped. A word needs
        // only to be a substring, so "doo" matches "doom".
        for (const auto& word : juce::StringArray::fromTokens (fold (query), " ", {}))
            if (word.isNotEmpty() && ! haystack.contains (word))
                return false;

        return true;
    }
}
