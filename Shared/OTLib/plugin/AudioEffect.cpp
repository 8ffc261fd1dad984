/*
 * Implements the plug-in side of the protocol. The constructor fills the record cEffect with
 * static callbacks, and each of them looks up the object behind the record and calls the matching
 * method on it. Opcodes pass through dispatchEffectClass into dispatcher, which unpacks the
 * generic arguments and hands window requests to the attached editor. Requests to the host leave
 * through callHost. The string helpers turn parameter values into short display text. An effClose
 * opcode ends the object's life, so the host must not use the record afterwards.
 */
#include "OTLib/plugin/AudioEffect.h"

#include <cmath>
#include <cstring>


AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    // Has to come before the assignments, which it would otherwise wipe out. It leaves the
    // padding, reserved and spare fields at zero.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = __processClassDeprecated;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = OTFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
    // The pointer is set for every effect, but effFlagsCanDoubleReplacing is not; a class that
    // supports double precision has to raise that flag itself.
    cEffect.processDoubleReplacing = processClassDoubleReplacing;
    cEffect.hostUndo = hostUndoClass;
    cEffect.hostRedo = hostRedoClass;
    cEffect.openAbout = openClassAbout;
    cEffect.openHelp = openClassHelp;
    cEffect.checkForUpdates = checkForUpdatesClass;
    cEffect.grabsAllKeys = grabsAllKeysClass;
    cEffect.getVisibleKeyMaskBit = getVisibleKeyMaskBitClass;
}

AudioEffect::~AudioEffect()
{
    // The effect owns its editor. Parts of a derived effect are already destroyed at this point,
    // so an editor's destructor must not rely on them.
    delete editor;
    editor = nullptr;
}

// Takes ownership of the editor and keeps the flag in the record in step with the pointer; null
// clears both. A previously attached editor is not deleted here.
void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 bit, bool state)
{
    if (state)
        cEffect.flags |= bit;
    else
        cEffect.flags &= ~bit;
}

// Answers 0 when there is no host callback. Callers for which 0 would be the wrong default, such
// as getMasterVersion, test audioMaster themselves.
VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (!audioMaster)
        return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The cast reads nothing, so it does no harm for opcodes whose ptr is not text. The text cases
    // below skip the call when it is null.
    const auto text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        if (value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;
    // The rate is the one setting here that arrives in opt; the block size comes in value.
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        // Here ptr is the address of a rectangle pointer that the editor fills in. A missing
        // editor or a null ptr gives 0.
        return editor && ptr ? (editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0) : 0;
    case effEditOpen:
        return editor ? (editor->open(ptr, nullptr) ? 1 : 0) : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditDraw:
        if (editor)
            editor->draw(static_cast<ERect*>(ptr));
        return 0;
    case effEditMouse:
        // For this opcode index is x and value is y.
        return editor ? editor->mouse(index, value) : 0;
    case effEditKey:
        return editor ? editor->key(value) : 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effIdentify:
        return OTFourCC('N', 'v', 'E', 'f');
    case effGetChunk:
        // The chunk's address goes out through ptr, and the result of getChunk is returned
        // unchanged. A nonzero index becomes true in the last argument.
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    // Opcodes without a case give 0, so a derived dispatcher can handle more of them and pass the
    // remainder on to this one.
    default:
        return 0;
    }
}

// For changes that start in the plug-in. The value is stored before the host is told, so a host
// that reads the parameter back during the call sees the new one. Changes from the host come
// through setParameterClass, which does not report them back.
void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    if (audioMaster)
        callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    if (!audioMaster)
        return 1;
    const auto version = static_cast<VstInt32>(callHost(audioMasterVersion));
    // A host that does not know the opcode typically answers 0, which counts as version 1, the
    // same as having no host.
    return version == 0 ? 1 : version;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

bool AudioEffect::isInputConnected(VstInt32 input)
{
    if (!audioMaster)
        return true;
    // The answer is inverted, 0 meaning connected. A pin therefore counts as connected when the
    // host ignores the question, and also when there is no host.
    return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffect::isOutputConnected(VstInt32 output)
{
    if (!audioMaster)
        return true;
    // The 1 in value asks about outputs instead of inputs.
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

namespace {

// Copies at most maxLen characters and puts a zero at position maxLen.
void copyCut(char* text, const char* source, VstInt32 maxLen)
{
    // The buffer needs maxLen + 1 bytes: with 8, the closing zero lands in text[8]. A negative
    // maxLen leaves the buffer untouched.
    if (!text || maxLen < 0)
        return;
    std::strncpy(text, source, static_cast<size_t>(maxLen));
    // Needed because strncpy adds no zero when the source has maxLen or more characters.
    text[maxLen] = 0;
}

}  // namespace

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen)
{
    const double wide = value;
    if ((wide >= 0.0 && wide > 99999999.0) || (wide < 0.0 && wide < -9999999.0)) {
        copyCut(text, "Huge!", maxLen);
        return;
    }
    const bool negative = value < 0.0f;
    const double v = std::fabs(static_cast<double>(value));
    // Counts the characters used, starting with one digit, the point and a possible minus. Each
    // further integer digit adds one, and what remains up to 8 goes to decimals. For -12.5 it goes
    // from 3 to 4, which leaves four decimals: "-12.5000".
    int c = negative ? 3 : 2;

    // The integer digits are produced from the last one forwards.
    char digits[16];
    int first = sizeof(digits) - 1;
    digits[first] = 0;
    const double integer = std::floor(v);
    // The units digit is written outside the loop, so 0.25 still starts with a 0 and gives
    // "0.250000".
    digits[--first] = static_cast<char>('0' + static_cast<int>(std::fmod(integer, 10.0)));
    double x = integer * 0.1;
    while (x >= 1.0 && c < 8) {
        digits[--first] = static_cast<char>('0' + static_cast<int>(std::fmod(x, 10.0)));
        ++c;
        x *= 0.1;
    }

    char out[32];
    int len = 0;
    if (negative)
        out[len++] = '-';
    for (int i = first; digits[i]; ++i)
        out[len++] = digits[i];
    out[len++] = '.';

    // With 1234567 the integer digits use up the budget, so the text ends at the point:
    // "1234567.".
    if (c < 8) {
        const int count = 8 - c;
        // Moves the wanted decimals in front of the point, 0.5 with four places becoming 5000, and
        // the loop then peels them off from the last one. Further decimals are cut off, not
        // rounded.
        double m = std::fmod(v, 1.0) * std::pow(10.0, count);
        for (int i = count - 1; i >= 0; --i) {
            if (m > 0.0) {
                out[len + i] = static_cast<char>('0' + static_cast<int>(std::fmod(m, 10.0)));
                m *= 0.1;
            } else {
                out[len + i] = '0';
            }
        }
        len += count;
    }
    out[len] = 0;
    copyCut(text, out, maxLen);
}

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen)
{
    if (value >= 100000000) {
        copyCut(text, "Huge!", maxLen);
        return;
    }
    char out[16];
    int len = 0;
    // The wider type lets the smallest 32-bit value be negated without overflow.
    long long magnitude = value;
    if (magnitude < 0) {
        out[len++] = '-';
        magnitude = -magnitude;
    }
    bool started = false;
    for (long long place = 100000000; place >= 1; place /= 10) {
        const int digit = static_cast<int>((magnitude / place) % 10);
        // Drops leading zeros but keeps inner ones: 1050 skips five places, then writes 1, 0, 5
        // and 0.
        if (digit != 0 || started) {
            out[len++] = static_cast<char>('0' + digit);
            started = true;
        }
    }
    out[len] = 0;
    copyCut(text, out, maxLen);
}

// Treats value as a linear gain: 0.5 gives "-6.02059". Zero, negative values and NaN have no
// usable logarithm and show as "-oo".
void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen)
{
    if (value > 0.0f)
        float2string(static_cast<float>(20.0 * std::log10(static_cast<double>(value))), text, maxLen);
    else
        copyCut(text, "-oo", maxLen);
}

// Treats samples as the length of one period, so 100 samples at a rate of 44100 give "441.0000".
// Zero and NaN are caught before the division.
void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen)
{
    if (samples == 0.0f || std::isnan(samples))
        float2string(0.0f, text, maxLen);
    else
        float2string(getSampleRate() / samples, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen)
{
    // At a rate of 44100, 441 samples give "10.00000".
    float2string(static_cast<float>(samples * 1000.0 / getSampleRate()), text, maxLen);
}

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                           float opt)
{
    AudioEffect* object = objectOf(e);
    if (!object)
        return 0;
    // The opcode is handled first, so close() still runs on the complete object, and then the
    // object is deleted. It must therefore have been created with new. The host receives 1 here,
    // although dispatcher itself returns 0.
    if (opcode == effClose) {
        object->dispatcher(opcode, index, value, ptr, opt);
        delete object;
        return 1;
    }
    return object->dispatcher(opcode, index, value, ptr, opt);
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index)
{
    AudioEffect* object = objectOf(e);
    return object ? object->getParameter(index) : 0.0f;
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* object = objectOf(e))
        object->setParameter(index, value);
}

void AudioEffect::__processClassDeprecated(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* object = objectOf(e))
        object->__processDeprecated(inputs, outputs, sampleFrames);
}

// Called for each audio block; the buffers are passed through unchanged, and without an object the
// outputs are left as they were.
void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* object = objectOf(e))
        object->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* object = objectOf(e))
        object->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::hostUndoClass(AEffect* e)
{
    if (AudioEffect* object = objectOf(e))
        object->hostUndo();
}

void AudioEffect::hostRedoClass(AEffect* e)
{
    if (AudioEffect* object = objectOf(e))
        object->hostRedo();
}

void AudioEffect::openClassAbout(AEffect* e)
{
    if (AudioEffect* object = objectOf(e))
        object->openAbout();
}

void AudioEffect::openClassHelp(AEffect* e)
{
    if (AudioEffect* object = objectOf(e))
        object->openHelp();
}

void AudioEffect::checkForUpdatesClass(AEffect* e)
{
    if (AudioEffect* object = objectOf(e))
        object->checkForUpdates();
}

bool AudioEffect::grabsAllKeysClass(AEffect* e)
{
    AudioEffect* object = objectOf(e);
    return object ? object->grabsAllKeys() : false;
}

bool AudioEffect::getVisibleKeyMaskBitClass(AEffect* e, VstInt32 bit)
{
    AudioEffect* object = objectOf(e);
    return object ? object->getVisibleKeyMaskBit(bit) : false;
}

// The AEffect argument separates this overload from the method it calls. Like the three functions
// below, it has no pointer in the record, so it is called by name. Without an object, names stays
// unchanged.
bool AudioEffect::getSubPresetNames(AEffect* e, unsigned int slot, std::vector<std::string>& names)
{
    AudioEffect* object = objectOf(e);
    return object ? object->getSubPresetNames(slot, names) : false;
}

bool AudioEffect::setSubPreset(AEffect* e, unsigned int slot, unsigned int preset)
{
    AudioEffect* object = objectOf(e);
    return object ? object->setSubPreset(slot, preset) : false;
}

// False can mean that the record has no object or be the method's own answer.
bool AudioEffect::setCustomVariableInt(AEffect* e, unsigned int variable, int value)
{
    AudioEffect* object = objectOf(e);
    return object ? object->setCustomVariableInt(variable, value) : false;
}

bool AudioEffect::setCustomVariableFloat(AEffect* e, unsigned int variable, float value)
{
    AudioEffect* object = objectOf(e);
    return object ? object->setCustomVariableFloat(variable, value) : false;
}
