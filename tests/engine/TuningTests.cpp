// Scala scales and keyboard mappings: what they read as, what they refuse, and the pitches the
// keys then play.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/Tuning.h"

#include <cmath>

using namespace enginetest;

namespace
{
    constexpr double middleCHz = 261.6255653005986;

    double pitchToHz (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0); }

    TuningTable tableOf (const tuning::Scale& scale, const tuning::Mapping& mapping = {})
    {
        TuningTable table;
        EXPECT_EQ (tuning::buildTable (scale, mapping, table), "");
        return table;
    }

    tuning::Mapping mappingOf (const std::string& text)
    {
        tuning::Mapping mapping;
        EXPECT_EQ (tuning::parseMapping (text, mapping), "") << text;
        return mapping;
    }
}

TEST (Tuning, scalesReadAsCentsRatiosAndWholeNumbers)
{
    struct Case
    {
        const char* text;
        std::string description;
        std::vector<double> cents;
    };
    const Case cases[] = {
        { "! name.scl\n!\nThree steps\n 3\n!\n 100.0\n 200.\n 1200.000 cents\n", "Three steps", { 100.0, 200.0, 1200.0 } },
        { "Fifths\r\n2\r\n3/2 the fifth\r\n2\r\n", "Fifths", { 701.955000865, 1200.0 } },
        { "\n1\n\n2/1\n", "", { 1200.0 } },                          // no description; a blank line skipped
        { "Down\n2\n-50.0\n+1200.0\n", "Down", { -50.0, 1200.0 } },
        { "Extra lines\n1\n1200.0\n3/2\nanything\n", "Extra lines", { 1200.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        tuning::Scale scale;
        ASSERT_EQ (tuning::parseScale (c.text, scale), "");
        EXPECT_EQ (scale.description, c.description);
        ASSERT_EQ (scale.cents.size(), c.cents.size());
        for (size_t i = 0; i < c.cents.size(); ++i)
            EXPECT_NEAR (scale.cents[i], c.cents[i], 1.0e-6);
    }
}

TEST (Tuning, badFilesAreRefusedWithAMessageAndChangeNothing)
{
    const char* badScales[] = {
        "",                              // nothing
        "! only comments\n",
        "Name\n",                        // no count
        "Name\ntwelve\n",
        "Name\n0\n",
        "Name\n5000\n",
        "Name\n3\n100.0\n200.0\n",       // a note short
        "Name\n1\n3/-2\n",
        "Name\n1\n0/1\n",
        "Name\n1\n2/0\n",
        "Name\n1\nabc\n",
        "Name\n1\n1e3\n",
        "Name\n1\n.\n",
        "Name\n1\n12.5.3\n",
    };
    for (const char* text : badScales)
    {
        tuning::Scale scale { "kept", { 1200.0 } };
        const auto message = tuning::parseScale (text, scale);
        EXPECT_FALSE (message.empty()) << text;
        EXPECT_EQ (scale.description, "kept") << text;
    }

    const char* badMappings[] = {
        "",
        "12\n0\n127\n60\n69\n",                     // no frequency
        "12\n0\n200\n60\n69\n440.0\n12\n",          // a key past 127
        "12\n0\n127\n60\n69\n0\n12\n",              // no frequency of zero
        "12\n0\n127\n60\n69\n-440.0\n12\n",
        "12\n0\n127\n60\n69\n440.0\n",              // no octave degree
        "2\n0\n127\n60\n69\n440.0\n12\n0\ny\n",     // an entry neither degree nor x
        "-1\n0\n127\n60\n69\n440.0\n12\n",
    };
    for (const char* text : badMappings)
    {
        tuning::Mapping mapping;
        mapping.referenceKey = 42;
        EXPECT_FALSE (tuning::parseMapping (text, mapping).empty()) << text;
        EXPECT_EQ (mapping.referenceKey, 42) << text;
    }

    // A mapping that leaves its own reference key silent tunes nothing.
    const auto silentReference = mappingOf ("2\n0\n127\n60\n61\n440.0\n0\n0\nx\n");
    TuningTable table = TuningTable::standard();
    EXPECT_FALSE (tuning::buildTable (tuning::builtInScale (tuning::standardChoice), silentReference, table).empty());
    EXPECT_EQ (table, TuningTable::standard());
}

TEST (Tuning, builtInScalesPutEveryKeyWhereTheScaleSays)
{
    struct Case
    {
        int choice;
        int keysPerPeriod;
        double periodRatio;
    };
    for (const auto& c : { Case { tuning::standardChoice, 12, 2.0 }, Case { tuning::edo19Choice, 19, 2.0 },
                           Case { tuning::edo31Choice, 31, 2.0 }, Case { tuning::bohlenPierceChoice, 13, 3.0 },
                           Case { tuning::justChoice, 12, 2.0 } })
    {
        SCOPED_TRACE (tuning::choiceNames()[(size_t) c.choice]);
        const auto table = tableOf (tuning::builtInScale (c.choice));

        // Middle C keeps its pitch and every period of keys multiplies the frequency by the period,
        // up to the top of hearing, where the keys stay.
        EXPECT_NEAR (table.pitches[60], 60.0f, 1.0e-4f);
        for (int key = 0; key + c.keysPerPeriod < TuningTable::numKeys; ++key)
        {
            ASSERT_TRUE (table.playable[(size_t) key]);
            if (table.pitches[(size_t) (key + c.keysPerPeriod)] >= tuning::highestPitch)
            {
                EXPECT_EQ (table.pitches[TuningTable::numKeys - 1], tuning::highestPitch);
                break;
            }
            EXPECT_NEAR (pitchToHz (table.pitches[(size_t) (key + c.keysPerPeriod)]) / pitchToHz (table.pitches[(size_t) key]),
                         c.periodRatio, 1.0e-4 * c.periodRatio) << "key " << key;
        }
    }

    // Equal steps are equal; the just scale's fifth is 3/2 exactly.
    const auto edo19 = tableOf (tuning::builtInScale (tuning::edo19Choice));
    for (int key = 0; key < TuningTable::numKeys; ++key)
        EXPECT_NEAR (edo19.pitches[(size_t) key], 60.0 + (key - 60) * 12.0 / 19.0, 1.0e-4);
    EXPECT_NEAR (pitchToHz (tableOf (tuning::builtInScale (tuning::justChoice)).pitches[67]), middleCHz * 1.5, 1.0e-3);
}

TEST (Tuning, aKeyboardMappingSetsTheReferenceAndLeavesKeysOut)
{
    // Twelve steps, A4 tuned to 432 Hz, C sharp left out, nothing below key 24.
    const auto mapping = mappingOf ("! a.kbm\n12\n24\n127\n60\n69\n432.0\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
    const auto table = tableOf (tuning::builtInScale (tuning::standardChoice), mapping);

    EXPECT_NEAR (pitchToHz (table.pitches[69]), 432.0, 1.0e-3);
    EXPECT_NEAR (pitchToHz (table.pitches[57]), 216.0, 1.0e-3);
    EXPECT_NEAR (pitchToHz (table.pitches[72]), 432.0 * std::pow (2.0, 3.0 / 12.0), 1.0e-3);
    for (int key : { 61, 73, 25, 23, 0 })
        EXPECT_FALSE (table.playable[(size_t) key]) << key;
    EXPECT_TRUE (table.playable[24]);

    // A pattern of seven keys whose octave is the scale's degree 12: the white keys of a piano
    // carry a major scale on every key, C to C in seven keys.
    const auto sevenKeys = mappingOf ("7\n0\n127\n60\n60\n261.6255653\n12\n0\n2\n4\n5\n7\n9\n11\n");
    const auto white = tableOf (tuning::builtInScale (tuning::standardChoice), sevenKeys);
    EXPECT_NEAR (white.pitches[67], 72.0f, 1.0e-4f);
    EXPECT_NEAR (white.pitches[61], 62.0f, 1.0e-4f);
    EXPECT_NEAR (white.pitches[59], 59.0f, 1.0e-4f);
}

TEST (Tuning, nineteenToneKeysSoundAtTheirFrequencies)
{
    auto p = makeDryProcessor (pureTone ({ { "voiceMode", 0.0f }, { "tuning", (float) tuning::edo19Choice } }));

    for (int key : { 22, 41, 52, 60, 66, 79, 98 })
    {
        send (*p, { noteOn (key) });
        const auto out = renderMono (*p, (int) (0.3 * sampleRate));
        send (*p, { controller (120, 0) }); // all sound off before the next key

        const double expected = middleCHz * std::pow (2.0, (key - 60) / 19.0);
        EXPECT_NEAR (measureFrequency (out.data() + 4800, (int) out.size() - 4800), expected, 0.002 * expected) << "key " << key;
    }
}

TEST (Tuning, keysTheTuningLeavesOutPlayNothing)
{
    auto p = makeDryProcessor ({ { "voiceMode", 0.0f } });
    processBlock (*p, blockSize); // the engine has taken the parameter's tuning

    auto table = TuningTable::standard();
    table.playable[61] = 0;
    p->getSynth().setTuning (table);

    send (*p, { noteOn (61), noteOn (62) });
    EXPECT_EQ (p->getSynth().countVoicesInUse(), 1);
    send (*p, { noteOff (61) }); // and its note-off is harmless
    EXPECT_EQ (p->getSynth().countVoicesInUse(), 1);
}
