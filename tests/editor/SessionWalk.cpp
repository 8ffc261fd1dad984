/*
 * Works an editor window with drawn or replayed pointer actions and boils a plug-in instance down
 * to figures that can be compared. Walk::next draws an action from the controls showing at that
 * moment, so each one has to be performed before the next is drawn. perform sends the pointer
 * events and runs sound through the plug-in, while Action::line and Action::parse carry actions to
 * text and back. The random generator and the signal's position run on from action to action, so
 * adding or reordering a draw changes what a seed plays. play yields a level, picture a list of
 * named values, and differences compares two such lists.
 */
#include "editor/SessionWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <typeinfo>

#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTViewContainer.h"
#include "UniClient/OTUniClient.h"
#include "appkit/HeadlessWindowHost.h"
#include "editor/EditView.h"
#include "editor/KeyFrameHandlerView.h"
#include "editor/ModAmountSwitch.h"
#include "editor/OTUniClientEditor.h"
#include "editor/PageWalk.h"
#include "engine/KeyFrameHandler.h"
#include "engine/KnobEngine.h"
#include "engine/OTLfo.h"
#include "vstgui/CRect.h"
#include "vstgui/VSTGUIDefs.h"

namespace session_walk {

namespace {

// typeid on the dereferenced pointer gives the control's own class, not OTControl.
// "15ModAmountSwitch" with tag 266 becomes "ModAmountSwitch 266".
std::string controlName(const OTControl* c)
{
    std::string name = typeid(*c).name();
    // The mangled name carries its length first.
    const size_t letters = name.find_first_not_of("0123456789");
    if (letters != std::string::npos && letters > 0)
        name = name.substr(letters);
    return name + " " + std::to_string(c->getTag());
}

// The hand comes back to these more often: the history, the modulation switches, the knobs,
// the Vedorave and the ways between the pages.
int weightOf(const OTControl* c)
{
    const long tag = c->getTag();
    // Walk::next takes a weight above 6 to mean a history control and gives it nothing but plain
    // left clicks, so the other weights have to stay at 6 or below.
    if (tag == OTUniClientEditor::kTagUndo || tag == OTUniClientEditor::kTagRedo || tag == EditView::kUndo ||
        tag == EditView::kRedo)
        return 12;
    // Tested before the tag ranges, so one of these views weighs 3 even if its tag falls in a
    // range below.
    if (dynamic_cast<const ModAmountSwitch*>(c) || dynamic_cast<const KeyFrameHandlerView*>(c))
        return 3;
    if ((tag >= 0 && tag <= OTUniClient::kVedorave) || tag == OTUniClientEditor::kTagVedorave ||
        tag == EditView::kClose || (tag >= OTUniClient::kVedoraveTriggerBase && tag <= OTUniClient::kVedoraveTriggerBase + 8))
        return 6;
    return 1;
}

// The main page's settings button, with room around it.
const CRect kSettingsButton(472, 12, 505, 45);

// Walks the tree depth first and appends only leaves. A hidden container drops its whole subtree,
// and null is accepted because reachable passes on the result of a failed cast.
void collect(OTControl* c, std::vector<OTControl*>& out)
{
    if (!c || !c->isVisible())
        return;
    if (auto* container = dynamic_cast<OTViewContainer*>(c)) {
        for (const OTViewContainerEntry& e : container->getEntries())
            collect(e.control, out);
        return;
    }
    // The settings page is left alone: its options decide how a state loads (a reset after the
    // load, the threshold and the bypass kept by the program rather than by the state).
    if (c->getTag() == OTUniClientEditor::kTagSettings)
        return;
    const CRect& area = c->getMouseableArea();
    if (area.getWidth() > 0 && area.getHeight() > 0 && c->getMouseEnabled())
        out.push_back(c);
}

// The right and bottom edges are left out: 472 to 505 draws x from 472 to 504. std::max keeps the
// upper bound from falling below the lower one on an empty rectangle, which the distribution does
// not allow.
CPoint inside(const CRect& r, std::mt19937& random)
{
    std::uniform_int_distribution<long> x(r.left, std::max(r.left, r.right - 1));
    std::uniform_int_distribution<long> y(r.top, std::max(r.top, r.bottom - 1));
    // x is drawn in its own statement because C++ leaves the order of evaluating arguments open,
    // and a seed must give the same point each time.
    const long px = x(random);
    return CPoint(px, y(random));
}

CPoint clampToWindow(CPoint p)
{
    p.x = std::clamp<long>(p.x, 0, OTUniClientEditor::kWidth - 1);
    p.y = std::clamp<long>(p.y, 0, OTUniClientEditor::kHeight - 1);
    return p;
}

}  // namespace

std::string Action::line() const
{
    std::ostringstream out;
    switch (kind) {
    case kClick: out << "click " << from.x << "," << from.y; break;
    case kDrag: out << "drag " << from.x << "," << from.y << ">" << to.x << "," << to.y; break;
    case kWheel: out << "wheel " << from.x << "," << from.y << " " << wheel; break;
    }
    out << " b" << buttons << " t" << ticks;
    // The name goes last because it contains a space itself; parse takes everything after " on "
    // as the name.
    if (!on.empty())
        out << " on " << on;
    return out.str();
}

bool Action::parse(const std::string& text, Action& a)
{
    std::istringstream in(text);
    std::string kind;
    in >> kind;
    char comma = 0;
    char arrow = 0;
    // Fields the line does not mention return to their defaults, whatever the caller's action held
    // before. It is overwritten even when parse then returns false.
    a = Action();
    if (kind == "click") {
        a.kind = kClick;
        in >> a.from.x >> comma >> a.from.y;
    } else if (kind == "drag") {
        a.kind = kDrag;
        in >> a.from.x >> comma >> a.from.y >> arrow >> a.to.x >> comma >> a.to.y;
    } else if (kind == "wheel") {
        a.kind = kWheel;
        in >> a.from.x >> comma >> a.from.y >> a.wheel;
    } else {
        return false;
    }
    std::string b, t;
    in >> b >> t;
    // Also catches unreadable coordinates: once a number fails to read, the stream gives nothing
    // more and both strings stay empty.
    if (b.size() < 2 || t.size() < 2 || b[0] != 'b' || t[0] != 't')
        return false;
    a.buttons = std::stol(b.substr(1));
    a.ticks = std::stoi(t.substr(1));
    std::string rest;
    std::getline(in, rest);
    // getline keeps the space that follows the ticks, hence the leading space in the pattern.
    if (rest.rfind(" on ", 0) == 0)
        a.on = rest.substr(4);
    // A line that stops after its ticks has reached the end of the stream, and getline then sets
    // the fail bit. Testing only bad() lets such a line, one without a name, pass.
    return !in.bad();
}

// Each sample depends on the frame number alone and position runs on between calls, so a copied
// Signal yields the same input as the one it was copied from.
void Signal::fill(float* left, float* right, int n)
{
    // Two hashes of the frame number: a noise of its own on each side.
    auto noise = [](uint32_t h) {
        h *= 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        // Maps the hash from 0..4294967295 to -0.3..0.3. Frame 0 hashes to 0, so its common part
        // is -0.3.
        return static_cast<float>((static_cast<double>(h) / 4294967295.0 * 2.0 - 1.0) * 0.3);
    };
    for (int i = 0; i < n; ++i, ++position) {
        const float common = noise(static_cast<uint32_t>(position));
        const float own = noise(static_cast<uint32_t>(position) ^ 0x5bd1e995u);
        // The weights add up to 1, which keeps both sides within 0.3. The own part enters with
        // opposite signs, so the sides are related but not equal.
        left[i] = 0.7f * common + 0.3f * own;
        right[i] = 0.7f * common - 0.3f * own;
    }
}

double play(OTUniClient* plugin, Signal& signal, double seconds, double measured)
{
    const long frames = std::lround(seconds * 44100.0);
    // The measured span is cut to what is played. With 8 seconds and 3 measured, 352800 frames
    // play and the last 132300 count, from frame 220500 on.
    const long counted = std::min(frames, std::lround(measured * 44100.0));
    std::vector<float> left(Walk::kFramesPerTick), right(Walk::kFramesPerTick);
    double sum = 0.0;
    for (long done = 0; done < frames;) {
        // The last block may be short: 352800 frames are 689 full blocks and one of 32.
        const int n = static_cast<int>(std::min<long>(Walk::kFramesPerTick, frames - done));
        signal.fill(left.data(), right.data(), n);
        // The same buffers serve as input and output, so after the call they hold the plug-in's
        // sound and the signal is gone.
        float* buffers[2] = {left.data(), right.data()};
        plugin->processReplacing(buffers, buffers, n);
        // Tested frame by frame because the measured span can begin inside a block.
        for (int i = 0; i < n; ++i)
            if (done + i >= frames - counted)
                sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
        done += n;
    }
    return counted > 0 ? std::sqrt(sum / (2.0 * static_cast<double>(counted))) : 0.0;
}

double decibels(double level)
{
    // 1e-10 is itself -200 dB, so the floor joins the curve without a jump. Silence stays finite,
    // and two silent levels differ by 0 instead of by NaN.
    return level > 1e-10 ? 20.0 * std::log10(level) : -200.0;
}

void Walk::reachable(std::vector<OTControl*>& controls, std::vector<int>& weights) const
{
    controls.clear();
    weights.clear();
    // Without a frame both lists stay empty, and next falls back to a click anywhere in the
    // window.
    auto* frame = dynamic_cast<OTFrame*>(window.getFrame());
    if (!frame)
        return;
    // While a modal control is up, the views behind it are not offered as targets.
    if (OTControl* modal = frame->getModalControl()) {
        collect(modal, controls);
    } else {
        for (VSTGUI::CView* v : page_check::visibleFrameViews(frame))
            collect(dynamic_cast<OTControl*>(v), controls);
    }
    // weights[i] belongs to controls[i]; next uses the drawn index for both.
    for (OTControl* c : controls)
        weights.push_back(weightOf(c));
}

Action Walk::next(std::mt19937& random)
{
    std::vector<OTControl*> controls;
    std::vector<int> weights;
    reachable(controls, weights);
    Action a;
    std::uniform_int_distribution<int> ticks(0, 2);
    a.ticks = ticks(random);
    std::uniform_int_distribution<int> roll(0, 99);
    // Now and then the hand lands anywhere: beside an open menu, on the page's background.
    if (controls.empty() || roll(random) < 8) {
        // Draws again until the point misses the settings button, since collect keeps the hand off
        // that page too.
        do
            a.from = inside(CRect(0, 0, OTUniClientEditor::kWidth, OTUniClientEditor::kHeight), random);
        while (kSettingsButton.pointInside(a.from));
        a.buttons = VSTGUI::kLButton;
        return a;
    }
    // The chance is the weight over the sum: with weights 12, 3 and 1 the first control is picked
    // 12 times in 16.
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    OTControl* c = controls[pick(random)];
    a.on = controlName(c);
    const CRect area = c->getMouseableArea();
    a.from = inside(area, random);
    const int kind = roll(random);
    const bool history = weightOf(c) > 6;
    // Apart from history controls, the roll gives 45% clicks, 40% drags and 15% wheel turns.
    if (history || kind < 45) {
        a.kind = Action::kClick;
    } else if (kind < 85) {
        a.kind = Action::kDrag;
        // A drag image is dragged across the window each time, other controls in 15 of 100 drags.
        if (dynamic_cast<OTDragImage*>(c) || roll(random) < 15) {
            // Somewhere in the window, most often onto a slot's cassette.
            a.to = inside(CRect(0, 0, OTUniClientEditor::kWidth, OTUniClientEditor::kHeight), random);
            if (auto* editor = dynamic_cast<OTUniClientEditor*>(plugin->getUniEditor()); editor && roll(random) < 70) {
                std::uniform_int_distribution<int> slot(0, OTUniClientEditor::kNumSlots - 1);
                a.to = inside(editor->getCassetteRect(slot(random)), random);
            }
        } else {
            // The other drags stay near the control and mostly vertical: up to 70 pixels up or
            // down, but at most 17 sideways after the integer division by 4.
            std::uniform_int_distribution<long> d(-70, 70);
            a.to = clampToWindow(CPoint(a.from.x + d(random) / 4, a.from.y + d(random)));
        }
    } else {
        a.kind = Action::kWheel;
        std::uniform_int_distribution<int> steps(-3, 3);
        a.wheel = static_cast<float>(steps(random));
    }
    a.buttons = VSTGUI::kLButton;
    // Below 6 a click becomes a right click. 90 to 93 adds shift, 94 to 96 alt and 97 to 99 the
    // double-click flag, for clicks and drags alike.
    const int button = roll(random);
    if (!history && a.kind == Action::kClick && button < 6)
        a.buttons = VSTGUI::kRButton;
    else if (!history && button >= 90)
        a.buttons |= (button >= 97 ? VSTGUI::kDoubleClick : button >= 94 ? VSTGUI::kAlt : VSTGUI::kShift);
    if (a.kind == Action::kWheel)
        a.buttons = 0;
    return a;
}

void Walk::perform(const Action& a)
{
    // Moves there with no button held first, so the window knows where the pointer is before the
    // press or the wheel turn.
    window.mouseMoved(a.from, 0);
    switch (a.kind) {
    case Action::kClick:
        window.mouseDown(a.from, a.buttons);
        window.mouseUp(a.from, a.buttons);
        break;
    case Action::kDrag:
        window.mouseDown(a.from, a.buttons);
        // Moves in quarters of the way: a drag from x 100 to 180 passes 120, 140 and 160, and its
        // fourth move already stands on the release point.
        for (int k = 1; k <= 4; ++k)
            window.mouseMoved(CPoint(a.from.x + (a.to.x - a.from.x) * k / 4, a.from.y + (a.to.y - a.from.y) * k / 4),
                              a.buttons);
        window.mouseUp(a.to, a.buttons);
        break;
    case Action::kWheel:
        window.wheel(a.from, a.wheel, a.buttons);
        break;
    }
    std::vector<float> left(kFramesPerTick), right(kFramesPerTick);
    // At least one block plays after an action. With ticks 0 that is one block and no idle, with
    // ticks 2 two blocks, each followed by an idle.
    for (int t = 0; t < std::max(a.ticks, 1); ++t) {
        signal.fill(left.data(), right.data(), kFramesPerTick);
        float* buffers[2] = {left.data(), right.data()};
        plugin->processReplacing(buffers, buffers, kFramesPerTick);
        if (t < a.ticks)
            window.tick();
    }
}

// Every entry needs a name of its own, because differences looks entries up by name and takes the
// first match.
Picture picture(OTUniClient* plugin)
{
    Picture out;
    auto add = [&](const std::string& what, double value) { out.emplace_back(what, value); };
    for (int p = 0; p < OTUniClient::kNumParams; ++p)
        add("parameter " + std::to_string(p), plugin->getParameter(p));
    for (int m = OTUniClient::kModAmountBase; m < OTUniClient::kModAmountBase + OTUniClient::kNumModAmounts; ++m)
        add("modulation " + std::to_string(m), *plugin->parameterSource(m));
    add("threshold", plugin->getKnobThreshold());
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        const std::string slot = "slot " + std::to_string(s + 1) + " ";
        KnobEngine& e = plugin->getSlot(s);
        add(slot + "effect", e.getEffect()->type);
        // Kept as 1 or 0, so two running slots agree even if their run levels are not equal.
        add(slot + "runs", e.runLevel.get() != 0.0f);
        add(slot + "mix mode", e.mixMode.get());
        add(slot + "start quantisation", e.startQuantisation.get());
        add(slot + "effect gain", e.effectGain.get());
        for (int j = 0; j < KnobEngine::kNumDestinations; ++j)
            add(slot + "curve " + std::to_string(j), e.destinationBehavior[j].get());
        for (int j = 0; j < KnobEngine::kNumModSettings; ++j)
            add(slot + "modulator curve " + std::to_string(j), e.modulatorBehavior[j].get());
        for (unsigned int i = 0; i < e.getEffect()->numParams; ++i)
            add(slot + "attribute " + std::to_string(i), e.getEffect()->getAttribute(static_cast<int>(i)));
        const OTLfo* lfos[2] = {e.getLfo1(), e.getLfo2()};
        for (int n = 0; n < 2; ++n) {
            const std::string lfo = slot + "LFO " + std::to_string(n + 1) + " ";
            add(lfo + "shape", lfos[n]->shape.get());
            add(lfo + "sync mode", lfos[n]->syncMode.get());
            add(lfo + "quantise", lfos[n]->quantise.get());
            add(lfo + "rate mode", lfos[n]->getAttribute(0));
            add(lfo + "rate multiplier", lfos[n]->rateMultiplier.get());
            for (int k = 0; k < OTLfo::kNumSteps; ++k)
                add(lfo + "step " + std::to_string(k), lfos[n]->steps[k].get());
        }
        const KeyFrameHandler& keys = plugin->getKeyFrames(s);
        for (int k = 0; k < KeyFrameHandler::kNumSteps; ++k) {
            add(slot + "key " + std::to_string(k), keys.steps[k].key.get());
            add(slot + "key value " + std::to_string(k), keys.steps[k].value.get());
        }
        add("order " + std::to_string(s), plugin->getDynamicOrderTable()[s]);
        // What a running engine plays with, where no modulator moves it over time.
        if (e.runLevel.get() == 0.0f)
            continue;
        for (int j = 0; j < KnobEngine::kNumDestinations; ++j) {
            const float* m = e.getModulationAmounts();
            // The amounts lie in three groups of five, one amount for each destination:
            // destination 1 reads 1, 6 and 11. One that is not zero leaves the destination out, as
            // its value would depend on the moment of reading.
            if (m[j] != 0.0f || m[5 + j] != 0.0f || m[10 + j] != 0.0f)
                continue;
            add(slot + "final value " + std::to_string(j), e.finalValue[j].get());
            // Only the first four destinations can have an effect value, and an effect with fewer
            // parameters has fewer.
            if (j < 4 && static_cast<unsigned int>(j) < e.getEffect()->numParams)
                add(slot + "effect value " + std::to_string(j), e.getEffect()->values[j]);
        }
        for (int k = 0; k < KnobEngine::kNumBehaviors; ++k)
            add(slot + "knob curve value " + std::to_string(k), e.behaviorValue[k].get());
        for (int k = 0; k < KnobEngine::kNumModSettings; ++k)
            add(slot + "modulator knob factor " + std::to_string(k), e.modKnobFactor[k].get());
        add(slot + "LFO 1 rate setting", e.lfo1Rate.get());
        add(slot + "LFO 1 phase setting", e.lfo1Phase.get());
        add(slot + "LFO 1 amount setting", e.lfo1Amount.get());
        add(slot + "LFO 2 rate setting", e.lfo2Rate.get());
        add(slot + "LFO 2 phase setting", e.lfo2Phase.get());
        add(slot + "LFO 2 amount setting", e.lfo2Amount.get());
        add(slot + "follower attack setting", e.envAttack.get());
        add(slot + "follower release setting", e.envRelease.get());
        add(slot + "follower amount setting", e.envAmount.get());
        const float* m = e.getModulationAmounts();
        // Indices 4, 9 and 14 are the three amounts of the fifth destination; the ramp targets are
        // compared only while none of them is set.
        if (m[4] == 0.0f && m[9] == 0.0f && m[14] == 0.0f) {
            add(slot + "wet target", e.wetRamp.target.get());
            add(slot + "dry target", e.dryRamp.target.get());
        }
    }
    return out;
}

std::vector<std::string> differences(const Picture& live, const Picture& reopened)
{
    std::vector<std::string> out;
    for (const auto& [what, value] : live) {
        // Searched by name, not by position: a stopped slot has no engine entries, so the two
        // pictures can differ in length.
        const auto other = std::find_if(reopened.begin(), reopened.end(), [&](const auto& e) { return e.first == what; });
        // An entry missing from the reopened picture becomes NaN, which equals nothing and is
        // therefore reported.
        const double b = other == reopened.end() ? std::nan("") : other->second;
        // Compared exactly, with no tolerance. The text shows seven digits, so a reported pair can
        // look equal when its values differ further down.
        if (!(value == b)) {
            char text[200];
            std::snprintf(text, sizeof text, "%s: live %.7g, reopened %.7g", what.c_str(), value, b);
            out.push_back(text);
        }
    }
    return out;
}

}  // namespace session_walk
