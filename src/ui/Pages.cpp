/*
 * Builds the editor's pages of controls from static tables and lays them out. Each table row
 * (ControlSpec) gives a widget kind, a parameter ID and a label. buildControl turns a row into a
 * bound widget, and ControlPanel places a table's widgets in an even grid below its banner.
 * SourcePanel rebuilds its widgets when its source choice parameter moves to another source,
 * TapeEchoPanel swaps its time knob for a note selector while sync is on, and BoothPage adds
 * unbound editor settings that report through its callbacks. allPageParameterIDs gathers every
 * parameter ID these tables and panels use, each once.
 */
#include "ui/Pages.h"

#include "engine/Tuning.h"
#include "plugin/Parameters.h"
#include "ui/Theme.h"

namespace ui
{
namespace
{
    namespace colours = theme::colours;
    using Kind = ControlSpec::Kind;
    using Style = SectionPanel::Style;

    // These are the insets of a panel's control grid from its edges; each widget also keeps
    // gridItemMargin on every side.
    constexpr int gridLeft = 14;
    constexpr int gridTop = 44;     // below the banner
    constexpr int gridRight = 16;
    constexpr int gridBottom = 14;
    constexpr float gridItemMargin = 3.0f;

    juce::String text (const char* utf8)
    {
        // Table strings are read as UTF-8, since some labels hold non-ASCII bytes. A null pointer,
        // as in rows without switch legends, gives an empty string.
        return utf8 != nullptr ? juce::String::fromUTF8 (utf8) : juce::String();
    }

    std::unique_ptr<juce::Component> buildControl (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec)
    {
        const auto label = text (spec.label);

        // Any kind not listed here, as well as knob, becomes a knob.
        switch (spec.kind)
        {
            case Kind::verticalFader:   return std::make_unique<ParamSlider> (state, spec.paramID, label, ParamSlider::Style::verticalFader);
            case Kind::horizontalFader: return std::make_unique<ParamSlider> (state, spec.paramID, label, ParamSlider::Style::horizontalFader);
            case Kind::rocker:          return std::make_unique<RockerSwitch> (state, spec.paramID, label);
            case Kind::bat:             return std::make_unique<BatSwitch> (state, spec.paramID, label, text (spec.offText), text (spec.onText));
            case Kind::choice:          return std::make_unique<ChoiceSelector> (state, spec.paramID, label);
            case Kind::knob:
            default:                    return std::make_unique<ParamSlider> (state, spec.paramID, label, ParamSlider::Style::knob);
        }
    }

    //==============================================================================
    struct SourceLayout
    {
        // One source's panel: the banner title, the control table, the number of grid columns and
        // the colour style.
        const char* title;
        ControlTable controls;
        int columns;
        Style style;
    };

    // Indexed by the source choice: Theremin, Flying Saucer, Bleeps & Radiophonics, Vozaviv Roar,
    // Organ & Brass, Atmosphere.
    const std::array<SourceLayout, SourcePanel::numSources>& sourceLayouts()
    {
        // Built once on first use and shared by every SourcePanel. For example, the organ's seven
        // controls in four columns make two rows.
        static const std::array<SourceLayout, SourcePanel::numSources> layouts {{
            { "THE THEREMIN!",
              { { Kind::knob, "thereminTone", "Tone" }, { Kind::knob, "glideTime", "Glide" },
                { Kind::knob, "pitchDrift", "Wobble" }, { Kind::knob, "vibratoRate", "Vib Rate" },
                { Kind::knob, "vibratoDepth", "Vib Depth" }, { Kind::knob, "vibratoDelay", "Vib Delay" } },
              3, Style::alarm },
            { "THE FLYING SAUCER!",
              { { Kind::knob, "saucerRatio", "Ratio" }, { Kind::knob, "saucerFm", "FM Warble" },
                { Kind::knob, "saucerRing", "Ring Mod" }, { Kind::knob, "saucerSweepRate", "Sweep Rate" },
                { Kind::knob, "saucerSweepDepth", "Sweep Depth" } },
              3, Style::radio },
            { "THE RADIOPHONIC LAB!",
              { { Kind::knob, "bleepRate", "Bleep Rate" }, { Kind::knob, "bleepRange", "Range" },
                { Kind::knob, "bleepGate", "Length" }, { Kind::knob, "bleepNoise", "Lab Noise" } },
              2, Style::alarm },
            { "THE VOZAVIV SECTION!",
              { { Kind::knob, "vozavivVowel", "Mouth" }, { Kind::knob, "vozavivGrit", "Grit" },
                { Kind::knob, "vozavivSub", "Sub" }, { Kind::knob, "vozavivDrop", "Drop" },
                { Kind::knob, "vozavivDropTime", "Drop Time" } },
              3, Style::blood },
            { "THE HAUNTED ORGAN!",
              { { Kind::verticalFader, "organ16", "16'" }, { Kind::verticalFader, "organ8", "8'" },
                { Kind::verticalFader, "organ4", "4'" }, { Kind::verticalFader, "organ2", "2 2/3'" },
                { Kind::knob, "organBrass", "Brass" }, { Kind::knob, "organTremRate", "Trem Rate" },
                { Kind::knob, "organTremDepth", "Trem Depth" } },
              4, Style::alarm },
            { "THE ATMOSPHERE!",
              { { Kind::knob, "atmoDrone", "Drone" }, { Kind::knob, "atmoWind", "Wind" },
                { Kind::knob, "atmoStatic", "Static" }, { Kind::knob, "atmoRadar", "Radar" },
                { Kind::knob, "atmoGeiger", "Geiger" }, { Kind::knob, "atmoGeigerRate", "Geiger Rate" },
                { Kind::bat, "atmoGeigerVel", "Geiger By", "KNOB", "VEL" }, { Kind::knob, "atmoRadarRate", "Radar Rate" } },
              4, Style::radio },
        }};

        return layouts;
    }

    //==============================================================================
    // A panel of a page, as one row of the page's table.
    struct PanelSpec
    {
        const char* caption;
        const char* subCaption;
        Style style;
        int columns;
        ControlTable controls;
    };

    const PanelSpec& soundTypePanel()
    {
        // One column, so the two selectors and the morph fader stack in three rows.
        static const PanelSpec spec { "THE SOUND TYPE!", "", Style::blood, 1,
            { { Kind::choice, "sourceA", "Sound A" }, { Kind::choice, "sourceB", "Sound B" },
              { Kind::horizontalFader, "morph", "A \xe2\x97\x80 MORPH \xe2\x96\xb6 B" } } };
        return spec;
    }

    const std::array<PanelSpec, ShapePage::numPanels>& shapePanels()
    {
        // The order matters: ShapePage::resized places panels[0] to panels[3] by position as
        // pitch, filter, filter envelope and amp envelope.
        static const std::array<PanelSpec, ShapePage::numPanels> specs {{
            { "PITCH & VIBRATO!", "", Style::radio, 3,
              { { Kind::knob, "vibratoRate", "Vib Rate" }, { Kind::knob, "vibratoDepth", "Vib Depth" },
                { Kind::knob, "vibratoDelay", "Vib Delay" }, { Kind::knob, "pitchDrift", "Drift" },
                { Kind::knob, "pitchEnvAmount", "Env Amount" }, { Kind::knob, "pitchEnvTime", "Env Time" } } },
            { "THE FILTER!", "", Style::blood, 3,
              { { Kind::choice, "filterMode", "Mode" }, { Kind::knob, "filterCutoff", "Cutoff" },
                { Kind::knob, "filterResonance", "Resonance" }, { Kind::knob, "filterEnvAmount", "Env Amount" },
                { Kind::knob, "filterKeyTrack", "Key Track" }, { Kind::knob, "filterVelocity", "Velocity" } } },
            { "FILTER ENV", "", Style::alarm, 4,
              { { Kind::verticalFader, "filtAttack", "A" }, { Kind::verticalFader, "filtDecay", "D" },
                { Kind::verticalFader, "filtSustain", "S" }, { Kind::verticalFader, "filtRelease", "R" } } },
            { "AMP ENV", "", Style::alarm, 4,
              { { Kind::verticalFader, "ampAttack", "A" }, { Kind::verticalFader, "ampDecay", "D" },
                { Kind::verticalFader, "ampSustain", "S" }, { Kind::verticalFader, "ampRelease", "R" } } },
        }};
        return specs;
    }

    // Every device has five columns and a power rocker first; the tape echo has a sixth for its
    // sync switch.
    constexpr int effectColumns = 5;
    constexpr int tapeEchoColumns = 6;
    // This is the position of TAPE ECHO! in effectPanels. EffectsPage builds a TapeEchoPanel at
    // this position, so the two must move together.
    constexpr int tapeEchoPanelIndex = 2;

    const std::array<PanelSpec, EffectsPage::numPanels>& effectPanels()
    {
        // These fill the rack in two rows of three, in this order. WOW & FLUTTER! has three
        // controls in five columns, leaving two empty cells.
        static const std::array<PanelSpec, EffectsPage::numPanels> specs {{
            { "SATURATION!", "tube drive", Style::blood, effectColumns,
              { { Kind::rocker, "satOn", "Power" }, { Kind::bat, "satType", "Type", "TUBE", "TRANS" },
                { Kind::knob, "satDrive", "Drive" }, { Kind::knob, "satTone", "Tone" }, { Kind::knob, "satMix", "Mix" } } },
            { "AM RADIO!", "old speaker", Style::alarm, effectColumns,
              { { Kind::rocker, "amOn", "Power" }, { Kind::knob, "amLowCut", "Low Cut" },
                { Kind::knob, "amHighCut", "High Cut" }, { Kind::knob, "amHonk", "Honk" }, { Kind::knob, "amMix", "Mix" } } },
            { "TAPE ECHO!", "worn tape", Style::radio, tapeEchoColumns,
              { { Kind::rocker, "echoOn", "Power" }, { Kind::bat, "echoSync", "Sync", "FREE", "SYNC" }, { Kind::knob, "echoTime", "Time" },
                { Kind::knob, "echoFeedback", "Feedback" }, { Kind::knob, "echoDegrade", "Degrade" }, { Kind::knob, "echoMix", "Mix" } } },
            { "SPRING REVERB!", "boing", Style::radio, effectColumns,
              { { Kind::rocker, "springOn", "Power" }, { Kind::knob, "springDecay", "Decay" },
                { Kind::knob, "springTone", "Tone" }, { Kind::knob, "springBoing", "Boing" }, { Kind::knob, "springMix", "Mix" } } },
            { "WOW & FLUTTER!", "tired tape", Style::alarm, effectColumns,
              { { Kind::rocker, "wowOn", "Power" }, { Kind::knob, "wowAmount", "Amount" }, { Kind::knob, "wowSpeed", "Speed" } } },
            { "FILM AGING!", "worn print", Style::blood, effectColumns,
              { { Kind::rocker, "filmOn", "Power" }, { Kind::knob, "filmCrackle", "Crackle" },
                { Kind::knob, "filmHum", "Hum" }, { Kind::bat, "filmHumFreq", "Hum Hz", "50", "60" }, { Kind::knob, "filmHiss", "Hiss" } } },
        }};
        return specs;
    }

    const PanelSpec& playingStylePanel()
    {
        // Five columns hold all five controls in a single row.
        static const PanelSpec spec { "THE PLAYING STYLE!", "", Style::blood, 5,
            { { Kind::bat, "voiceMode", "Voice Mode", "POLY", "MONO" }, { Kind::knob, "polyphony", "Voices" },
              { Kind::rocker, "legato", "Legato" }, { Kind::knob, "glideTime", "Glide" }, { Kind::rocker, "mpe", "MPE" } } };
        return spec;
    }

    const PanelSpec& controllersPanel()
    {
        // The "tuning" row must stay a choice, because BoothPage::getTuningSelector casts the
        // widget built for it to ChoiceSelector.
        static const PanelSpec spec { "THE CONTROLS!", "", Style::radio, 4,
            { { Kind::knob, "pitchBendRange", "Bend Range" }, { Kind::bat, "modWheelTarget", "Mod Wheel", "VIBRATO", "SWEEP" },
              { Kind::choice, "aftertouchTarget", "Aftertouch" }, { Kind::choice, "tuning", "Tuning" } } };
        return spec;
    }

    void addIDs (juce::StringArray& ids, const ControlTable& table)
    {
        // addIfNotAlreadyThere keeps one entry per ID, since several tables share parameters such
        // as glideTime and the vibrato knobs.
        for (const auto& spec : table)
            ids.addIfNotAlreadyThere (spec.paramID);
    }

    // Widths of the three columns of the effects rack: the bottom row in thirds; the top row
    // shared by the panels' columns, so the tape echo's sixth is as wide as every other.
    std::array<int, 3> rackColumnWidths (int width, int row)
    {
        // Top row: a 1600 px width in 16 parts gives 500, 500 and 600, so every panel column is
        // 100 px wide. Bottom row: three parts give 533, 533 and 534, with the last width taking
        // what integer division leaves over.
        const int share = row == 0 ? 2 * effectColumns + tapeEchoColumns : 3;
        const int parts = row == 0 ? effectColumns : 1;
        const int c1 = juce::jmin (width, width * parts / share);
        const int c2 = juce::jmin (width - c1, width * parts / share);
        return { c1, c2, width - c1 - c2 };
    }
}

//==============================================================================
ControlPanel::ControlPanel (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& caption,
                            const juce::String& subCaption, Style style)
    : SectionPanel (caption, subCaption, style), state (stateToUse)
{
}

ControlPanel::ControlPanel (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& caption,
                            const juce::String& subCaption, Style style, const ControlTable& specs, int numColumns)
    : ControlPanel (stateToUse, caption, subCaption, style)
{
    // The widgets are built here and laid out as soon as the panel has a size.
    setControls (specs, numColumns);
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::setControls (const ControlTable& specs, int numColumns)
{
    controls.clear(); // last first, each widget taking its attachment with it
    // controlIDs runs parallel to controls: entry i is the parameter ID of widget i.
    controlIDs.clear();

    columns = numColumns;

    for (const auto& spec : specs)
    {
        // release() hands each widget from buildControl's unique_ptr over to controls.
        addAndMakeVisible (controls.add (buildControl (state, spec).release()));
        controlIDs.add (spec.paramID);
    }

    // Laying out straight away matters when the panel already has its size, as when SourcePanel
    // swaps sources.
    resized();
}

juce::Rectangle<int> ControlPanel::gridArea (int width, int height)
{
    // Static, so BoothPage can place its own widgets in the same area of a plain panel; both sizes
    // clamp at zero.
    return { gridLeft, gridTop, juce::jmax (0, width - gridLeft - gridRight), juce::jmax (0, height - gridTop - gridBottom) };
}

void ControlPanel::resized()
{
    SectionPanel::resized();

    if (controls.isEmpty())
        return;

    // A columns value of 0 or less counts as 1, which avoids dividing by zero. Rows round up: 7
    // controls in 4 columns make 2 rows, the second holding 3.
    const int numColumns = juce::jmax (1, columns);
    const int numRows = (controls.size() + numColumns - 1) / numColumns;

    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;

    // Equal fractional tracks give every cell the same size, and the items fill the cells in table
    // order.
    for (int c = 0; c < numColumns; ++c)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));
    for (int r = 0; r < numRows; ++r)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));

    for (auto* control : controls)
        grid.items.add (juce::GridItem (*control).withMargin (juce::GridItem::Margin (gridItemMargin)));

    grid.performLayout (gridArea (getWidth(), getHeight()));
}

//==============================================================================
SourcePanel::SourcePanel (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& sourceParamID,
                          const juce::String& subtitleToUse)
    : ControlPanel (stateToUse, {}, {}, Style::blood, {}, 3),
      subtitle (subtitleToUse)
{
    // If the parameter is missing, the panel keeps no controls. Otherwise sendInitialUpdate passes
    // its current value to showSource straight away.
    if (auto* parameter = stateToUse.getParameter (sourceParamID))
    {
        sourceAttachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) { showSource (value); });
        sourceAttachment->sendInitialUpdate();
    }
}

SourcePanel::~SourcePanel() = default;

void SourcePanel::showSource (float value)
{
    // The attachment passes the choice number as a float. It is rounded and clamped to the table's
    // range, so 2.4 picks index 2, the radiophonic lab.
    const int index = juce::jlimit (0, numSources - 1, juce::roundToInt (value));

    // Setting the same source again (a preset that keeps it) leaves the widgets alone.
    if (index == sourceIndex)
        return;

    sourceIndex = index;
    const auto& layout = sourceLayouts()[(size_t) index];

    // The caption, colour and widgets change together. setControls removes the previous source's
    // widgets, with their attachments, before binding the new ones.
    setCaption (layout.title, subtitle);
    setStyle (layout.style);
    setControls (layout.controls, layout.columns);
}

juce::StringArray SourcePanel::allParameterIDs()
{
    juce::StringArray ids;

    // The union of every source's controls, each ID once, whichever source is showing.
    for (const auto& layout : sourceLayouts())
        addIDs (ids, layout.controls);

    return ids;
}

//==============================================================================
namespace
{
    std::unique_ptr<ControlPanel> makePanel (juce::AudioProcessorValueTreeState& state, const PanelSpec& spec)
    {
        return std::make_unique<ControlPanel> (state, spec.caption, spec.subCaption, spec.style, spec.controls, spec.columns);
    }
}

SoundsPage::SoundsPage (juce::AudioProcessorValueTreeState& state)
    : soundType (makePanel (state, soundTypePanel())),
      sourceA (state, "sourceA", "SOUND A"),
      sourceB (state, "sourceB", "SOUND B")
{
    addAndMakeVisible (*soundType);
    addAndMakeVisible (sourceA);
    addAndMakeVisible (sourceB);
}

void SoundsPage::resized()
{
    const int w = getWidth(), h = getHeight();
    // Sound type takes a quarter of the width and the two sources split the rest: 1200 px gives
    // 300, 450 and 450. An odd remainder's extra pixel goes to sound B.
    const int a = juce::jmin (w, juce::roundToInt (0.25 * w));
    const int rest = w - a;

    soundType->setBounds (0, 0, a, h);
    sourceA.setBounds (a, 0, rest / 2, h);
    sourceB.setBounds (a + rest / 2, 0, rest - rest / 2, h);
}

//==============================================================================
ShapePage::ShapePage (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& spec : shapePanels())
        addAndMakeVisible (panels.add (makePanel (state, spec).release()));
}

void ShapePage::resized()
{
    const int w = getWidth(), h = getHeight();
    // Pitch and filter take 29% each and the two envelopes halve the rest: 1000 px gives 290, 290,
    // 210 and 210. The jmin calls keep each width within what remains.
    const int a = juce::jmin (w, juce::roundToInt (0.29 * w));
    const int b = juce::jmin (w - a, juce::roundToInt (0.29 * w));
    const int rest = w - a - b;

    panels[0]->setBounds (0, 0, a, h);                          // pitch
    panels[1]->setBounds (a, 0, b, h);                          // filter
    panels[2]->setBounds (a + b, 0, rest / 2, h);               // filter envelope
    panels[3]->setBounds (a + b + rest / 2, 0, rest - rest / 2, h); // amp envelope
}

//==============================================================================
TapeEchoPanel::TapeEchoPanel (juce::AudioProcessorValueTreeState& state, const juce::String& caption, const juce::String& subCaption,
                              Style style, const ControlTable& specs, int numColumns)
    : ControlPanel (state, caption, subCaption, style, specs, numColumns),
      noteSelector (state, noteParameterID, "Note")
{
    // Added hidden; showSync shows it in place of the time knob while sync is on.
    addChildComponent (noteSelector);

    if (auto* sync = state.getParameter (syncParameterID))
    {
        // sendInitialUpdate applies the current sync state at once, so exactly one of the knob and
        // the selector shows from the start.
        syncAttachment = std::make_unique<juce::ParameterAttachment> (*sync, [this] (float value) { showSync (value); });
        syncAttachment->sendInitialUpdate();
    }
}

TapeEchoPanel::~TapeEchoPanel() = default;

void TapeEchoPanel::showSync (float value)
{
    // A sync value of 0.5 or more counts as synced.
    const bool synced = value >= 0.5f;
    noteSelector.setVisible (synced);

    if (auto* time = getControl (timeControl))
        time->setVisible (! synced);
}

void TapeEchoPanel::resized()
{
    // The grid must be laid out first: the note selector then takes the time knob's fresh bounds,
    // so the two share one cell.
    ControlPanel::resized();

    if (auto* time = getControl (timeControl))
        noteSelector.setBounds (time->getBounds());
}

//==============================================================================
EffectsPage::EffectsPage (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& spec : effectPanels())
    {
        // panels.size() is the index of the spec being built, so the spec at tapeEchoPanelIndex
        // becomes a TapeEchoPanel. tapeEcho keeps a plain pointer to the same panel that panels
        // holds.
        if (panels.size() == tapeEchoPanelIndex)
        {
            tapeEcho = new TapeEchoPanel (state, spec.caption, spec.subCaption, spec.style, spec.controls, spec.columns);
            addAndMakeVisible (panels.add (tapeEcho));
        }
        else
        {
            addAndMakeVisible (panels.add (makePanel (state, spec).release()));
        }
    }
}

void EffectsPage::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = h / 2;
    constexpr int perRow = 3;

    for (int i = 0; i < panels.size(); ++i)
    {
        // Panels 0 to 2 fill the top half and 3 to 5 the bottom half. Each x is the sum of the
        // widths before it in its row, so the tape echo (index 2) gets the top row's wider third
        // column. The bottom row's height is h - top, which includes the extra pixel of an odd
        // height.
        const int row = i / perRow, column = i % perRow;
        const auto widths = rackColumnWidths (w, row);
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += widths[(size_t) c];

        panels[i]->setBounds (x, row == 0 ? 0 : top, widths[(size_t) column], row == 0 ? top : h - top);
    }
}

//==============================================================================
const char* const BoothPage::HelpCard::title = "PLAY IT ON YOUR TYPEWRITER!";
const char* const BoothPage::HelpCard::body =
    "A S D F G H J K L ;  = white keys     W E  T Y U  O P = black keys\n"
    "Z / X = octave down / up     C / V = velocity down / up\n"
    "Click the keyboard first if the keys stop responding. Double-click any knob to reset it.";

BoothPage::HelpCard::HelpCard()
{
    // The card is only a picture: clicks pass through it.
    setInterceptsMouseClicks (false, false);
}

void BoothPage::HelpCard::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // The card's shadow is a dark copy offset 2 px down and right of the paper, which is then
    // drawn 2 px in from the top-left.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRect (4.0f, 4.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));
    g.setColour (colours::paper);
    g.fillRect (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));

    // The title is at most 20 px high, less on a short card, and never negative.
    const float titleHeight = juce::jmax (0.0f, juce::jmin (h - 12.0f, 20.0f));
    g.setColour (colours::blood);
    g.setFont (theme::posterFont (17.0f));
    g.drawText (title, juce::Rectangle<float> (12.0f, 6.0f, juce::jmax (0.0f, w - 24.0f), titleHeight),
                juce::Justification::centredLeft, true);

    g.setColour (colours::ink);
    g.setFont (theme::typewriterFont (13.0f));
    // The body is fitted into at most four lines and squeezed to no less than 80% width before it
    // is cut short.
    g.drawFittedText (body, juce::Rectangle<float> (12.0f, 6.0f + titleHeight, juce::jmax (0.0f, w - 24.0f),
                                                    juce::jmax (0.0f, h - 12.0f - titleHeight)).toNearestInt(),
                      juce::Justification::topLeft, 4, 0.8f);
}

juce::StringArray BoothPage::zoomLabels()
{
    juce::StringArray labels;
    // Each zoom level becomes a rounded percentage, so 1.25 gives "125%". The list's order is the
    // index that onChange reports.
    for (const float level : zoomLevels)
        labels.add (juce::String (juce::roundToInt (level * 100.0f)) + "%");
    return labels;
}

BoothPage::BoothPage (juce::AudioProcessorValueTreeState& state, bool animated, int zoomIndex)
    : playingStyle (makePanel (state, playingStylePanel())),
      controlsPanel (makePanel (state, controllersPanel())),
      booth ("THE PROJECTION BOOTH", "editor settings", Style::alarm),
      animationSwitch ("Animation"),
      zoomSelector ("Zoom", zoomLabels())
{
    // dontSendNotification stops the initial state from running onClick.
    animationSwitch.setToggleState (animated, juce::dontSendNotification);
    animationSwitch.onClick = [this]
    {
        if (onAnimationChanged)
            onAnimationChanged (animationSwitch.getToggleState());
    };

    // An index past the end of the list is held to the last item, and setIndex shows it without
    // calling onChange.
    zoomSelector.setIndex (juce::jmin (zoomSelector.getItems().size() - 1, zoomIndex));
    zoomSelector.onChange = [this] (int index)
    {
        if (onZoomChanged)
            onZoomChanged (index);
    };

    // Choosing this entry in the tuning menu runs onLoadTuning and leaves the tuning choice as it
    // is.
    getTuningSelector().addMenuAction (loadTuningText, [this]
    {
        if (onLoadTuning)
            onLoadTuning();
    });

    addAndMakeVisible (*playingStyle);
    addAndMakeVisible (*controlsPanel);
    addAndMakeVisible (booth);
    // The switch, selector and card are children of the booth panel, so their bounds in resized()
    // are in its coordinates.
    booth.addAndMakeVisible (animationSwitch);
    booth.addAndMakeVisible (zoomSelector);
    booth.addAndMakeVisible (helpCard);
}

const char* const BoothPage::loadTuningText = "LOAD...";

ChoiceSelector& BoothPage::getTuningSelector() noexcept
{
    // findControl looks up the widget built for the "tuning" row of the controllers table, which
    // is a choice, so the cast yields a ChoiceSelector.
    return *dynamic_cast<ChoiceSelector*> (controlsPanel->findControl ("tuning"));
}

void BoothPage::showLoadedTuning (const juce::String& name)
{
    const int loaded = tuning::loadedChoice;
    // Relabels the loaded-tuning item with the given name. An empty name restores the parameter's
    // own name for that choice.
    getTuningSelector().setItemText (loaded, name.isEmpty() ? Parameters::tuningNames()[loaded] : name);
}

void BoothPage::resized()
{
    const int w = getWidth(), h = getHeight();
    // Playing style and controllers each take half of the top half; the booth spans the whole
    // bottom half.
    const int top = h / 2, left = w / 2;

    playingStyle->setBounds (0, 0, left, top);
    controlsPanel->setBounds (left, 0, w - left, top);
    booth.setBounds (0, top, w, h - top);

    const auto inner = ControlPanel::gridArea (booth.getWidth(), booth.getHeight());
    // Inside the booth's grid area, the switch gets up to 90 px, the zoom selector up to 170 and
    // the help card the rest. A 1170 px area gives 90, 170 and 910.
    const int a = juce::jmin (inner.getWidth(), 90);
    const int b = juce::jmin (inner.getWidth() - a, 170);
    const int c = inner.getWidth() - a - b;

    animationSwitch.setBounds (juce::Rectangle<int> (inner.getX(), inner.getY(), a, inner.getHeight()).reduced (4));
    zoomSelector.setBounds (juce::Rectangle<int> (inner.getX() + a, inner.getY(), b, inner.getHeight()).reduced (6, 4));
    helpCard.setBounds (juce::Rectangle<int> (inner.getX() + a + b, inner.getY(), c, inner.getHeight()).reduced (8, 2));
}

//==============================================================================
juce::StringArray allPageParameterIDs()
{
    // Starts from every source's IDs, then adds each page table's IDs, skipping repeats.
    juce::StringArray ids = SourcePanel::allParameterIDs();

    addIDs (ids, soundTypePanel().controls);
    for (const auto& spec : shapePanels())
        addIDs (ids, spec.controls);
    for (const auto& spec : effectPanels())
        addIDs (ids, spec.controls);
    // The note selector's parameter is built by TapeEchoPanel itself rather than from a table, so
    // it is added by name.
    ids.addIfNotAlreadyThere (TapeEchoPanel::noteParameterID);
    addIDs (ids, playingStylePanel().controls);
    addIDs (ids, controllersPanel().controls);

    return ids;
}
}
