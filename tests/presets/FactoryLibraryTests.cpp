// The embedded factory library: what it holds, how its documents are written, and that loading
// a preset gives every parameter the value the document names.
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "common/TestHelpers.h"

namespace
{
    // One row per factory preset, in the order the manager is expected to list them. Sources and
    // voice mode are the texts the parameters display, compared exactly with
    // getCurrentValueAsText.
    struct LibraryEntry
    {
        const char* name;
        const char* category;
        const char* sourceA;
        const char* sourceB; // nullptr: a single source
        // Expected plain value of "morph" after loading, compared to within 1e-4. It is 0 for each
        // single-source row and only set for the four rows with a second source.
        float morph;
        const char* voiceMode;
    };

    // Source display texts shared by the rows, used both as first and as second source in the
    // "Double Features" rows.
    constexpr const char* theremin = "Theremin";
    constexpr const char* saucer = "Flying Saucer";
    constexpr const char* bleeps = "Bleeps & Radiophonics";
    constexpr const char* roar = "Vozaviv Roar";
    constexpr const char* organ = "Horror Organ & Brass";
    constexpr const char* atmosphere = "Atmosphere";

    // Program order.
    const LibraryEntry library[] = {
        { "Init: Blank Reel", "Init", theremin, nullptr, 0.0f, "Mono" },
        { "Theremin of Doom", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "The Day the Synth Stood Still", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "It Came from the Ether", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "The Thing from Another Octave", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "Theremin on the Radio", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "Lullaby for a Lost Robot", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "Ghost Soprano of Planet X", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "Wobbly Ether Waves", "Theremin", theremin, nullptr, 0.0f, "Mono" },
        { "Earth vs. the Flying Synths", "Flying Saucers", saucer, nullptr, 0.0f, "Poly" },
        { "Saucer Landing at Midnight", "Flying Saucers", saucer, nullptr, 0.0f, "Mono" },
        { "Ring Modulator from Venus", "Flying Saucers", saucer, nullptr, 0.0f, "Poly" },
        { "Warp Drive Malfunction", "Flying Saucers", saucer, nullptr, 0.0f, "Mono" },
        { "Mothership Hum", "Flying Saucers", saucer, nullptr, 0.0f, "Poly" },
        { "Invasion of the Wobble People", "Flying Saucers", saucer, nullptr, 0.0f, "Mono" },
        { "Take Me to Your Leader", "Flying Saucers", saucer, nullptr, 0.0f, "Poly" },
        { "Invaders from Mars (Bleeps)", "Radiophonic Lab", bleeps, nullptr, 0.0f, "Poly" },
        { "The Brain That Wouldn't Beep", "Radiophonic Lab", bleeps, nullptr, 0.0f, "Mono" },
        { "Computer Says Destroy", "Radiophonic Lab", bleeps, nullptr, 0.0f, "Poly" },
        { "Robot Vozaviv Chatter", "Radiophonic Lab", bleeps, nullptr, 0.0f, "Mono" },
        { "Secret Laboratory 13", "Radiophonic Lab", bleeps, nullptr, 0.0f, "Poly" },
        { "Morse Code from Neptune", "Radiophonic Lab", bleeps, nullptr, 0.0f, "Mono" },
        { "Vezuva Lab Alarm", "Radiophonic Lab", bleeps, nullptr, 0.0f, "Poly" },
        { "Attack of the 50-Foot Synth", "Vozavivs", roar, nullptr, 0.0f, "Poly" },
        { "Creature from the Spring Reverb", "Vozavivs", roar, nullptr, 0.0f, "Mono" },
        { "The Beast from 20,000 Hertz", "Vozavivs", roar, nullptr, 0.0f, "Poly" },
        { "The Blob Gurgles", "Vozavivs", roar, nullptr, 0.0f, "Mono" },
        { "I Was a Teenage Werewolf Synth", "Vozavivs", roar, nullptr, 0.0f, "Poly" },
        { "Swamp Thing Gargle", "Vozavivs", roar, nullptr, 0.0f, "Mono" },
        { "Radioactive Lizard Roar", "Vozavivs", roar, nullptr, 0.0f, "Poly" },
        { "Dun Dun DUNNN!", "Organ & Brass", organ, nullptr, 0.0f, "Poly" },
        { "Phantom of the Synth Opera", "Organ & Brass", organ, nullptr, 0.0f, "Poly" },
        { "Haunted Cathedral", "Organ & Brass", organ, nullptr, 0.0f, "Poly" },
        { "The Mad Scientist's Organ", "Organ & Brass", organ, nullptr, 0.0f, "Poly" },
        { "Brass Stab of Doom", "Organ & Brass", organ, nullptr, 0.0f, "Poly" },
        { "House on Haunted Synth", "Organ & Brass", organ, nullptr, 0.0f, "Poly" },
        { "Midnight Mass of the Undead", "Organ & Brass", organ, nullptr, 0.0f, "Poly" },
        { "Night of the Living Drone", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "Radioactive Fallout Zone", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "Radar Station Alpha", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "Desert Wind of Death Valley", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "Static from Outer Space", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "The Drive-In at Midnight", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "Abandoned Missile Silo", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "Graveyard Fog", "Atmospheres", atmosphere, nullptr, 0.0f, "Poly" },
        { "Theremin Meets Flying Saucer", "Double Features", theremin, saucer, 0.45f, "Mono" },
        { "The Vozaviv Learns to Sing", "Double Features", roar, theremin, 0.55f, "Mono" },
        { "Organ from Outer Space", "Double Features", organ, saucer, 0.5f, "Poly" },
        { "Projector Breakdown", "Double Features", atmosphere, bleeps, 0.5f, "Poly" },
    };

    // The table holds 49 rows. Every test below compares this count against the manager's factory
    // count, the embedded document count and the host program count.
    constexpr int librarySize = (int) std::size (library);

    // One embedded preset document paired with the file name it was embedded from.
    struct FactoryDocument
    {
        // Original file name: the sort key that puts documents in program order, and the text
        // checked against expectedFileName.
        juce::String resourceName;
        // Whatever juce::JSON::parse returned; the library test requires its root to be an object.
        juce::var document;
    };

    // The embedded preset documents as written, in resource-name order.
    std::vector<FactoryDocument> factoryDocuments()
    {
        std::vector<FactoryDocument> found;
        // Walks every embedded resource. Only those whose original file name ends in ".json", in
        // any case, count as presets, so other embedded data never reaches the count.
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const juce::String fileName (BinaryData::originalFilenames[i]);
            if (! fileName.endsWithIgnoreCase (".json"))
                continue;

            int size = 0;
            // Looked up by the resource's identifier, which differs from its original file name.
            // size receives the byte count, so fromUTF8 reads exactly that many bytes.
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            found.push_back ({ fileName, juce::JSON::parse (juce::String::fromUTF8 (data, size)) });
        }

        // File names begin with a two-digit number, so sorting by name gives program order: "09
        // ..." sorts before "10 ...". This holds only while the numbers stay below 100.
        std::sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.resourceName < b.resourceName; });
        return found;
    }

    // Two digits, a space, the name with its punctuation turned into single spaces.
    juce::String expectedFileName (int number, const juce::String& name)
    {
        juce::String cleaned;
        // Each character that is not a letter or digit becomes a space. For example, "Init: Blank
        // Reel" becomes "Init  Blank Reel".
        for (auto c : name)
            cleaned << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String (" "));
        // Collapses runs of spaces one pair at a time until none remain, so "Init  Blank Reel"
        // becomes "Init Blank Reel". trim then drops spaces left by leading or trailing
        // punctuation, such as the "!" of "Dun Dun DUNNN!".
        while (cleaned.contains ("  "))
            cleaned = cleaned.replace ("  ", " ");
        // The number is zero-padded to two digits. Index 0 with "Init: Blank Reel" gives "00 Init
        // Blank Reel.json", and index 30 with "Dun Dun DUNNN!" gives "30 Dun Dun DUNNN.json".
        return juce::String (number).paddedLeft ('0', 2) + " " + cleaned.trim() + ".json";
    }

    // Linear search of the processor's parameters by ID. Parameters that are not ranged are passed
    // over, and nullptr means no parameter has that ID.
    juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                return ranged;
        return nullptr;
    }

    float plainValue (juce::RangedAudioParameter& parameter)
    {
        // getValue is normalised to 0..1. convertFrom0to1 maps it back through the parameter's
        // range to the plain units a document writes.
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    // A document value must need no conversion: a choice by its exact text, a switch as a
    // boolean, a number inside the range.
    juce::String valueProblem (juce::RangedAudioParameter& parameter, const juce::var& value)
    {
        // Choices are tested first and must match a choice text exactly. StringArray::contains is
        // case-sensitive here, so "mono" fails where "Mono" passes.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            return value.isString() && choice->choices.contains (value.toString()) ? juce::String() : "is not one of the choice texts";

        // Switches must be written as JSON true or false; 0 or 1 is rejected.
        if (parameter.isBoolean())
            return value.isBool() ? juce::String() : "is not true or false";

        // JSON integers and decimals are both accepted for numeric parameters. Strings and
        // booleans are not.
        if (! (value.isInt() || value.isDouble()))
            return "is not a number";

        const auto& range = parameter.getNormalisableRange();
        const double number = value;
        // Inclusive at both ends, so a value equal to the range's start or end passes.
        return number >= range.start && number <= range.end ? juce::String() : "is outside the range";
    }
}

//==============================================================================
TEST (FactoryLibrary, holdsTheFortyNinePresetsInProgramOrder)
{
    // A fresh processor: the factory presets are expected at the front of getPresets, at indices 0
    // to librarySize - 1.
    ZorvaneAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    const auto& presets = manager.getPresets();

    // ASSERT rather than EXPECT, because the loop below indexes presets by table position and
    // would read past the end on a mismatch.
    ASSERT_EQ (manager.getNumFactoryPresets(), librarySize);

    for (int i = 0; i < librarySize; ++i)
    {
        const auto& entry = library[i];
        const auto& preset = presets[(size_t) i];
        SCOPED_TRACE (juce::String (i) + " " + entry.name);

        EXPECT_EQ (preset.name, entry.name);
        EXPECT_EQ (preset.category, entry.category);
        EXPECT_EQ (preset.author, "Zorvane Audio");
        EXPECT_TRUE (preset.description.isNotEmpty());
        EXPECT_TRUE (preset.isFactory);

        // Each preset is loaded on the same processor in turn. The checks below read the
        // parameters it leaves behind.
        manager.loadPreset (i);
        auto& state = processor.getState();
        EXPECT_EQ (state.getParameter ("sourceA")->getCurrentValueAsText(), entry.sourceA);
        EXPECT_EQ (state.getParameter ("voiceMode")->getCurrentValueAsText(), entry.voiceMode);
        EXPECT_NEAR (state.getRawParameterValue ("morph")->load(), entry.morph, 1.0e-4f);
        // Single-source rows name no second source, so sourceB is left unchecked for them.
        if (entry.sourceB != nullptr)
            EXPECT_EQ (state.getParameter ("sourceB")->getCurrentValueAsText(), entry.sourceB);
    }
}

TEST (FactoryLibrary, documentsFollowTheLibraryRules)
{
    // Used only to look up parameter definitions for valueProblem; no preset is loaded in this
    // test.
    ZorvaneAudioProcessor processor;
    const auto documents = factoryDocuments();
    ASSERT_EQ ((int) documents.size(), librarySize);

    // Counts the non-init documents that write sourceA. The test requires exactly 40 of the 48.
    int settingSourceA = 0;

    for (int i = 0; i < librarySize; ++i)
    {
        // Documents are sorted by file name, so position i must hold the file whose name begins
        // with i padded to two digits.
        const auto& [resourceName, document] = documents[(size_t) i];
        SCOPED_TRACE (resourceName.toStdString());

        auto* object = document.getDynamicObject();
        ASSERT_NE (object, nullptr);
        // The expected file name is derived from the document's own "name" field, so renaming a
        // preset means renaming its file.
        EXPECT_EQ (resourceName, expectedFileName (i, object->getProperty ("name").toString()));

        juce::StringArray keys;
        for (const auto& property : object->getProperties())
            keys.add (property.name.toString());
        // StringArray equality is order-sensitive. The document must hold exactly these five keys,
        // in this order, with nothing extra.
        EXPECT_EQ (keys, juce::StringArray ({ "name", "category", "author", "description", "parameters" }));

        auto* parameters = object->getProperty ("parameters").getDynamicObject();
        ASSERT_NE (parameters, nullptr);
        const auto& values = parameters->getProperties();

        // The init preset writes no parameters, so loading it must leave every parameter at its
        // default; the next test checks that.
        if (i == 0)
        {
            EXPECT_EQ (values.size(), 0);
            continue;
        }

        // Every other document names between 9 and 20 parameters, always including masterLevel and
        // voiceMode.
        EXPECT_GE (values.size(), 9);
        EXPECT_LE (values.size(), 20);
        ASSERT_TRUE (values.contains ("masterLevel"));
        EXPECT_TRUE (values.contains ("voiceMode"));
        // masterLevel must lie within -9.5 to 6.0. This is in addition to the parameter's own
        // range, which valueProblem checks below.
        EXPECT_GE ((double) values["masterLevel"], -9.5);
        EXPECT_LE ((double) values["masterLevel"], 6.0);
        settingSourceA += values["sourceA"].isString() ? 1 : 0;

        for (const auto& property : values)
        {
            // ASSERT ends the test at the first ID that names no parameter, because valueProblem
            // needs a real parameter.
            auto* parameter = findParameter (processor, property.name.toString());
            ASSERT_NE (parameter, nullptr) << "no parameter " << property.name.toString();
            const auto problem = valueProblem (*parameter, property.value);
            EXPECT_TRUE (problem.isEmpty()) << property.name.toString() << " = " << property.value.toString() << " " << problem;
        }
    }

    EXPECT_EQ (settingSourceA, 40);
}

TEST (FactoryLibrary, loadingAPresetSetsWhatItNamesAndDefaultsTheRest)
{
    ZorvaneAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    const auto documents = factoryDocuments();
    // Documents and presets are paired by index, so the counts must agree before the loop uses
    // documents[i].
    ASSERT_EQ ((int) documents.size(), manager.getNumFactoryPresets());

    // A fixed seed makes the scrambled starting values the same on every run, so a failure can be
    // repeated.
    juce::Random random (1950);

    for (int i = 0; i < manager.getNumFactoryPresets(); ++i)
    {
        // From a scrambled sound, so every value has to be written.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());
        // Loading happens after scrambling. A parameter the document omits can only pass the
        // default check if loading resets it.
        manager.loadPreset (i);
        EXPECT_EQ (manager.getCurrentIndex(), i);

        const auto* values = documents[(size_t) i].document["parameters"].getDynamicObject();
        ASSERT_NE (values, nullptr);

        for (auto* p : processor.getParameters())
        {
            // getParameterID and getDefaultValue come from the ranged parameter interface.
            auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto id = parameter.getParameterID();
            SCOPED_TRACE (juce::String (i) + " " + id);

            // Omitted parameters must be back at their default, compared as normalised values to
            // within 1e-6.
            if (! values->hasProperty (id))
            {
                EXPECT_NEAR (parameter.getValue(), parameter.getDefaultValue(), 1.0e-6f);
                continue;
            }

            const auto& named = values->getProperty (id);
            // Choices are compared by name ignoring case, which is looser than the exact text the
            // document test enforces. Booleans count as on when the plain value is 0.5 or more.
            // Numbers allow 1e-4 relative plus 1e-4 absolute, so a masterLevel of -6 may be off by
            // 0.0007.
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
                EXPECT_TRUE (choice->getCurrentChoiceName().equalsIgnoreCase (named.toString())) << choice->getCurrentChoiceName();
            else if (parameter.isBoolean())
                EXPECT_EQ (plainValue (parameter) >= 0.5f, (bool) named);
            else
                EXPECT_NEAR (plainValue (parameter), (float) named, std::abs ((float) named) * 1.0e-4f + 1.0e-4f);
        }
    }
}

TEST (FactoryLibrary, hostProgramsAreTheFactoryNames)
{
    ZorvaneAudioProcessor processor;
    // Host programs must match the table one for one, by count and by name in the same order.
    ASSERT_EQ (processor.getNumPrograms(), librarySize);

    for (int i = 0; i < librarySize; ++i)
        EXPECT_EQ (processor.getProgramName (i), library[i].name);
}
