/*
 * Loads the fixture corpus from the manifest JSON in the fixtures folder into Corpus records whose
 * files are resolved against that folder. A test can then copy the presets into a user folder,
 * read a processor's ranged parameters in plain units, and compare them with the saved values
 * within a tolerance, listing each mismatch and each unsaved parameter left off its default.
 */
#include "common/ProjectFixtures.h"

#include <cmath>

namespace fixtures
{
namespace
{
    // Saved values travel as text of floats: they come back to within this share of their size.
    constexpr double relativeTolerance = 1.0e-5;
    // A restored value passes when it lies within absoluteTolerance plus relativeTolerance times
    // the saved value's size: a saved 1000 may come back within about 0.01, a saved 0 only within
    // 1e-5.
    constexpr double absoluteTolerance = 1.0e-5;
}

// The path is built by string-literal concatenation, so the build must define the macro as a
// quoted string.
juce::File folder() { return juce::File (ZORVANE_TESTS_SOURCE_DIR "/fixtures"); }
juce::File manifestFile() { return folder().getChildFile ("manifest.json"); }

Corpus read()
{
    Corpus corpus;
    const auto manifest = juce::JSON::parse (manifestFile().loadFileAsString());

    // A manifest without a "userPresets" or "projects" array gives an empty list of that kind
    // rather than an error. Preset files are looked up in the presets subfolder under their exact
    // names.
    if (const auto* presets = manifest["userPresets"].getArray())
        for (const auto& p : *presets)
            corpus.presets.push_back ({ childOf (folder().getChildFile ("presets"), p["file"].toString()), p["name"].toString(), fromVar (p["parameters"]) });

    if (const auto* projects = manifest["projects"].getArray())
    {
        for (const auto& p : *projects)
        {
            SavedProject project;
            project.name = p["name"].toString();
            project.presetName = p["presetName"].toString();
            project.presetIsUser = p["presetIsUser"];
            project.editorWidth = p["editorWidth"];
            project.animation = p["animation"];
            project.parameters = fromVar (p["parameters"]);

            if (auto* blocks = p["blocks"].getDynamicObject())
                for (const auto& entry : blocks->getProperties())
                    project.blocks[entry.name.toString()] = folder().getChildFile (entry.value.toString());

            corpus.projects.push_back (project);
        }
    }

    return corpus;
}

void installPresets (const Corpus& corpus, const juce::File& userFolder)
{
    userFolder.createDirectory();
    for (const auto& preset : corpus.presets)
        preset.file.copyFileTo (childOf (userFolder, preset.file.getFileName()));
}

juce::File childOf (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

ParameterValues valuesOf (juce::AudioProcessor& processor)
{
    ParameterValues values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

juce::StringArray mismatches (const ParameterValues& expected, const ParameterValues& actual)
{
    juce::StringArray found;
    for (const auto& [id, value] : expected)
    {
        // Only IDs in expected are checked. IDs found only in actual are ignored here and left to
        // unsavedOffDefault.
        const auto it = actual.find (id);
        if (it == actual.end())
            found.add (id + ": missing");
        else if (std::abs (it->second - value) > absoluteTolerance + relativeTolerance * std::abs (value))
            found.add (id + ": saved " + juce::String (value, 6) + ", restored " + juce::String (it->second, 6));
    }
    return found;
}

juce::StringArray unsavedOffDefault (const ParameterValues& saved, juce::AudioProcessor& processor)
{
    juce::StringArray found;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (saved.count (ranged->getParameterID()) == 0 && ranged->getValue() != ranged->getDefaultValue())
                found.add (ranged->getParameterID() + ": not saved, yet restored off its default");
    return found;
}

juce::var toVar (const ParameterValues& values)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [id, value] : values)
        object->setProperty (id, value);
    return juce::var (object);
}

ParameterValues fromVar (const juce::var& object)
{
    ParameterValues values;
    if (auto* o = object.getDynamicObject())
        for (const auto& entry : o->getProperties())
            values[entry.name.toString()] = entry.value;
    return values;
}
}
