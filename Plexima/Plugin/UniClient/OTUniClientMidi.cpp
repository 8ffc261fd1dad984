// The plug-in object's MIDI: intake into the time-ordered queue, the due events (learn tables,
// pitch bend, program changes), removing bindings and the knob values sent as controllers.

#include "UniClient/OTUniClient.h"
#include "editor/OTUniClientEditor.h"

namespace {

constexpr float kControllerScale = 0.007874016f;  // 1 / 127
constexpr float kVelocityScale = 0.0078125f;      // 1 / 128

// Note learning takes the parameters from 0 to kVedorave and kRandomize. With no learn pending the
// target is -1, which fails both tests.
bool learnableFromNote(int parameter)
{
    return (parameter >= 0 && parameter <= OTUniClient::kVedorave) || parameter == OTUniClient::kRandomize;
}

// Removes the first occurrence of a parameter found in the note lists (note 0 upwards).
void removeFirstNoteBinding(OTLearnList* noteLists, int parameter)
{
    // Stopping at the first hit is enough as long as a parameter sits in one note list at most,
    // which the learn step in processEvent keeps up by calling this before each append.
    for (int note = 0; note < 128; ++note)
        if (noteLists[note].removeFirst(parameter))
            return;
}

}  // namespace

// Only translates and queues; nothing is applied here. The queued events take effect when
// dispatchDueEvents hands them to processEvent. The result is 1 whatever was accepted or skipped.
VstInt32 OTUniClient::processEvents(VstEvents* events)
{
    if (!events)
        return 1;
    VstEvent** list = eventPointers(events);
    for (int i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (!event || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const auto status = static_cast<uint8_t>(midi->midiData[0]);
        const auto data1 = static_cast<uint8_t>(midi->midiData[1]);
        const auto data2 = static_cast<uint8_t>(midi->midiData[2]);
        // Only channel messages with valid data bytes: data values index 128-entry tables.
        if (status < 0x80 || status >= 0xF0 || data1 >= 0x80 || data2 >= 0x80)
            continue;
        const uint8_t kindClass = status & 0xF0;
        int32_t kind = 0;
        // A note-on with velocity 0 is a note-off in MIDI, so 90 3C 00 queues kNoteOff for note
        // 60. This must be tested before the plain note-on branch.
        if (kindClass == 0x90 && data2 == 0)
            kind = OTUserEvent::kNoteOff;
        else if (kindClass == 0x80)
            kind = OTUserEvent::kNoteOff;
        else if (kindClass == 0x90)
            kind = OTUserEvent::kNoteOn;
        else if (status == 0xB0 && data1 == 123)
            kind = OTUserEvent::kAllNotesOff;
        else if (kindClass == 0xB0) {
            // While learnBusy is set the controller lists are being rewritten, so a controller
            // arriving then is dropped, not postponed.
            if (learnBusy.load())
                continue;
            kind = OTUserEvent::kController;
        } else if (kindClass == 0xC0) {
            if (learnBusy.load() || options.ignorePrgChange.load())
                continue;
            kind = OTUserEvent::kProgramChange;
        } else if (kindClass == 0xE0)
            kind = OTUserEvent::kPitchBend;
        else if (kindClass == 0xD0) {
            if (learnBusy.load())
                continue;
            kind = OTUserEvent::kChannelPressure;
        } else
            continue;

        OTUserEvent queued;
        queued.eventClass = 100;
        queued.second = 1;
        // The offset in samples within the block. It orders the queue, and the event becomes due
        // once its time is 0 or less.
        queued.time = midi->deltaFrames;
        queued.kind = kind;
        // Both bytes were checked to be below 0x80, so they fit int8_t without turning negative.
        queued.data1 = static_cast<int8_t>(data1);
        queued.data2 = static_cast<int8_t>(data2);
        midiQueue.addEvent(queued);  // a full queue drops the event
    }
    return 1;
}

void OTUniClient::dispatchDueEvents()
{
    // Looking at the front alone suffices because the queue is ordered by time: the first event
    // still in the future ends the loop.
    while (!midiQueue.empty() && midiQueue.front().time <= 0) {
        // The event is copied before the pop, so processEvent works on its own copy and not on a
        // slot the queue may reuse.
        OTUserEvent due = midiQueue.front();
        midiQueue.popFront();
        processEvent(&due);
    }
}

void OTUniClient::processEvent(OTEvent* event)
{
    auto* user = static_cast<OTUserEvent*>(event);
    // The range test relies on kNoteOn being the lowest and kChannelPressure the highest kind
    // handled below.
    if (!user || user->kind < OTUserEvent::kNoteOn || user->kind > OTUserEvent::kChannelPressure)
        return;
    const int d1 = user->data1;
    const int d2 = user->data2;
    // Data beyond the tables never reaches them, whoever queued the event.
    const bool d1Valid = d1 >= 0 && d1 < 128;
    switch (user->kind) {
    case OTUserEvent::kNoteOn: {
        if (!d1Valid)
            return;
        const int target = learnTarget.load();
        // Learning moves a binding: with target 5 pending, note 60 takes 5 out of its earlier note
        // list, appends it to list 60 and ends the learn. A target that notes can't drive stays
        // pending.
        if (learnableFromNote(target)) {
            removeFirstNoteBinding(noteLearn, target);
            noteLearn[d1].append(target);
            learnTarget.store(-1);
        }
        // Read after the learn step, so the note that taught a binding also drives it at once:
        // velocity 100 sets 100 / 128 = 0.78125.
        const OTLearnList& list = noteLearn[d1];
        for (int i = 0; i < list.size(); ++i)
            setParameter(list[i], static_cast<float>(d2) * kVelocityScale);
        break;
    }
    case OTUserEvent::kNoteOff: {
        if (!d1Valid)
            return;
        const OTLearnList& list = noteLearn[d1];
        // Releasing the note returns its parameters to 0, so they hold the velocity value only
        // while the key is down.
        for (int i = 0; i < list.size(); ++i)
            setParameter(list[i], 0.0f);
        break;
    }
    case OTUserEvent::kAllNotesOff:
        break;
    case OTUserEvent::kController: {
        if (learnBusy.load() || !d1Valid)
            return;
        const float v = static_cast<float>(d2) * kControllerScale;
        const int target = learnTarget.load();
        if (target >= 0) {
            learnBusy.store(true);
            // The parameter leaves all controller lists before it joins the one for d1, so
            // learning replaces the old controller and doesn't add a second.
            for (OTLearnList& list : ccLearn)
                list.removeAll(target);
            learnBusy.store(false);
            ccLearn[d1].append(target);
            learnTarget.store(-1);
        }
        const OTLearnList& list = ccLearn[d1];
        for (int i = 0; i < list.size(); ++i)
            setParameter(list[i], v);
        break;
    }
    case OTUserEvent::kPitchBend:
        // Uses the high data byte alone. The halves have different divisors because 64 is the
        // centre: 127 gives 63 / 63 = 1, 64 gives 0, and 0 gives -64 / 64 = -1.
        sysInfo.pitchBend = d2 >= 64 ? static_cast<float>(d2 - 64) / 63.0f : static_cast<float>(d2 - 64) / 64.0f;
        break;
    case OTUserEvent::kProgramChange:
        sysInfo.programNumber = static_cast<float>(d1);
        // Set after the number is stored, so whoever sees the flag finds the new program number.
        midiProgramPending.store(true);
        if (uniEditor)
            uniEditor->noticeProgramChange();
        break;
    case OTUserEvent::kChannelPressure: {
        // A target beyond the list's 16 bits (a Vedorave trigger) would drive another index:
        // it is left waiting for a controller, as a note leaves a target it cannot drive.
        const int target = learnTarget.load();
        if (bindableToPressure(target)) {
            aftertouchLearn.append(static_cast<int16_t>(target));
            learnTarget.store(-1);
        }
        // Channel pressure carries its value in the first data byte, unlike notes and controllers,
        // which use the second.
        const float v = static_cast<float>(d1) * kControllerScale;
        for (int i = 0; i < aftertouchLearn.size(); ++i)
            setParameter(static_cast<int16_t>(aftertouchLearn[i]), v);
        break;
    }
    default:
        break;
    }
}

bool OTUniClient::clearRemote(unsigned int parameter)
{
    // Remembers whether audio was blocked on entry, so that a block already in force outlasts this
    // call. If blocking fails, no binding has been touched and the result is false.
    const bool wasBlocked = audioBlock.load();
    if (!blockAudio(500))
        return false;
    const auto p = static_cast<int32_t>(parameter);
    removeFirstNoteBinding(noteLearn, p);
    learnBusy.store(true);
    for (OTLearnList& list : ccLearn)
        list.removeAll(p);
    learnBusy.store(false);
    aftertouchLearn.removeFirst(static_cast<int16_t>(p));
    if (!wasBlocked)
        unblockAudio();
    return true;
}

void OTUniClient::sendControllers()
{
    for (int k = 0; k < kNumSlots; ++k) {
        const float v = getParameter(k);
        // Sends changes only; recording the value at once keeps an unchanged knob silent on the
        // next call.
        if (v != lastSent[k]) {
            lastSent[k] = v;
            // Slot k goes out as controller k + 1 on the first channel. The cast truncates: slot 0
            // at 0.5 gives 63.5 and sends controller 1 with value 63.
            midiOut.add(0, 0xB0, static_cast<uint8_t>(k + 1), static_cast<uint8_t>(static_cast<int>(v * 127.0f)));
        }
    }
    // Read before handOver, so the count describes the batch being handed over.
    const uint32_t count = midiOut.getCount();
    VstEvents* events = midiOut.handOver();
    if (count != 0 && audioMaster && events)
        callHost(audioMasterProcessEvents, 0, 0, events);
}
