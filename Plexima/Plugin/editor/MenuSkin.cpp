#include "editor/MenuSkin.h"

#include <string>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "editor/OTUniClientEditor.h"
#include "vstgui/CBitmap.h"

namespace {

// Bitmap ids of the skin's images.
constexpr int kBmpMenuBottomLeft = 1134;   // "MNU Bottom Left.png"
constexpr int kBmpMenuBottomMid = 1135;    // "MNU Bottom Mid.png"
constexpr int kBmpMenuBottomRight = 1136;  // "MNU Bottom Right.png"
constexpr int kBmpMenuMidLeft = 1140;      // "MNU Mid Left.png"
constexpr int kBmpMenuMidRight = 1141;     // "MNU Mid Right.png"
constexpr int kBmpMenuTopLeft = 1142;      // "MNU Top Left.png"
constexpr int kBmpMenuTopMid = 1143;       // "MNU Top Mid.png"
constexpr int kBmpMenuTopRight = 1144;     // "MNU Top Right.png"
constexpr int kBmpKnobCurveDisplay = 1057; // "Edit KNB DSP Curve.png"

constexpr int kFontEuklidBlack = 0;
constexpr int kFontEuklidCream = 1;

// Tags of the eight slots' effect-preset menus.
constexpr long kFirstPresetMenuTag = 389;
constexpr long kLastPresetMenuTag = 396;

// One name per behaviour curve of a slot knob, in the curves' order.
constexpr const char* kBehaviorNames[] = {
    "Linear /",       "Sloped )",       "Breaked _/TT",   "Breaked __/T",   "Breaked ___/",
    "Quantized 8",    "Quantized 4",    "Quantized 3",    "Quantized 2",    "Triangle /\\",
    "Quick /TTT",     "Quick vVTT",     "Quick -vVT",     "quicklate -vvV", "quicklate -vvV",
    "quicklate -vvV", "quicklate -vvV", "quicklate -vvV", "quicklate -vvV", "quicklate -vvV",
};
static_assert(sizeof(kBehaviorNames) / sizeof(kBehaviorNames[0]) == 20);

// An image of the frame counts as found only when it could be decoded: an image that failed
// to load must not leave the frame half drawn.
CBitmap* frameImage(OTUniClientEditor* editor, int id)
{
    CBitmap* bitmap = editor->getBmp(id);
    return bitmap && bitmap->isLoaded() ? bitmap : nullptr;
}

void appendFolder(std::string& path, const char* name)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
}

}  // namespace

void prepareOutlookMenu(OTOptionMenu* menu, OTUniClientEditor* editor)
{
    if (!menu || !editor)
        return;
    menu->openOffsetX = 0;
    menu->openOffsetY = 18;
    menu->maxWidth = 120;
    menu->scrollBarColour = VSTGUI::MakeCColor(46, 47, 50, 255);
    menu->scrollThumbColour = VSTGUI::MakeCColor(111, 219, 162, 255);
    menu->setPictureFont(editor->pictureFonts[kFontEuklidCream]);
    menu->displayPictureFont = editor->pictureFonts[kFontEuklidBlack];
    menu->rowPictureFont = editor->pictureFonts[kFontEuklidBlack];
    menu->titlePictureFont = editor->pictureFonts[kFontEuklidBlack];

    OTResizableBackground& frame = menu->listFrame;
    frame.topLeft = frameImage(editor, kBmpMenuTopLeft);
    frame.topRight = frameImage(editor, kBmpMenuTopRight);
    frame.top = frameImage(editor, kBmpMenuTopMid);
    frame.bottomLeft = frameImage(editor, kBmpMenuBottomLeft);
    frame.bottomRight = frameImage(editor, kBmpMenuBottomRight);
    frame.bottom = frameImage(editor, kBmpMenuBottomMid);
    frame.left = frameImage(editor, kBmpMenuMidLeft);
    frame.right = frameImage(editor, kBmpMenuMidRight);
    frame.fillColor = VSTGUI::MakeCColor(46, 47, 50, 255);
    frame.enabled = frame.topLeft && frame.topRight && frame.top && frame.bottomLeft && frame.bottomRight &&
                    frame.bottom && frame.left && frame.right;

    menu->topMargin = 12;
    menu->bottomMargin = 14;
    menu->textIndent = 18;
    menu->rightMargin = 18;
    menu->setFontSize(16);
    menu->scrollBarWidth = 11;
}

bool presetMenuPrepare(OTOptionMenu* menu, void* data)
{
    if (!menu || !data)
        return false;
    const long tag = menu->getTag();
    if (tag < kFirstPresetMenuTag || tag > kLastPresetMenuTag)
        return false;
    auto* editor = static_cast<OTUniClientEditor*>(data);
    auto* plugin = static_cast<OTUniClient*>(editor->getEffect());
    if (!plugin)
        return false;

    menu->removeAllEntry();
    const OTEffect* effect = plugin->getSlot(static_cast<int>(tag - kFirstPresetMenuTag)).getEffect();
    // A slot between effects has no presets to show; the old effect's list must not stay.
    if (!effect || effect->type < 0 || effect->type >= static_cast<int>(kNumFXTypes))
        return false;

    char content[OTRegistry::kTextCapacity] = {};
    plugin->getPresetDir(content, -1);
    std::string folder = content;
    appendFolder(folder, "Effect Presets");
    appendFolder(folder, fxinfo[effect->type].name);
    menu->ScanFolder(folder.c_str(), "otp", -1, true);
    return true;
}

void prepareBehaviorMenu(OTOptionMenu* menu, OTUniClientEditor* editor)
{
    if (!menu || !editor)
        return;
    CBitmap* curves = editor->getBmp(kBmpKnobCurveDisplay);
    menu->setBackground(curves);
    menu->valueStrip = curves;
    menu->valueStripFrameHeight = 0;
    for (const char* name : kBehaviorNames)
        menu->addEntryData(name, -1, -1);
    prepareOutlookMenu(menu, editor);
}
