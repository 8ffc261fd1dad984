#include "editor/PageWalk.h"

#include <cairo.h>
#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <typeinfo>

#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTViewContainer.h"
#include "editor/ArtworkFolder.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"

namespace page_check {

namespace {

using VSTGUI::CDrawLog;
using VSTGUI::CDrawLogEntry;
using VSTGUI::CView;

std::string className(const CView* v) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*v).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? name.get() : typeid(*v).name();
}

std::string nameOf(const CView* v) {
  const auto* c = dynamic_cast<const VSTGUI::CControl*>(v);
  return className(v) + " " + (c ? std::to_string(c->getTag()) : std::string("-"));
}

// Whether a container covers what lies under it with a background of its own.
bool paintsBackground(const OTViewContainer* c) {
  const int style = c->getStyle();
  if (style & OTViewContainer::kStyleNoBackground) return false;
  return ((style & OTViewContainer::kStyleBitmap) && c->getBackground()) || (style & OTViewContainer::kStyleFill) ||
         (style & OTViewContainer::kStyleNineSlice);
}

class Scanner {
public:
  explicit Scanner(OTFrame* frame)
      : frame(frame),
        surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(frame->getViewSize().getWidth()),
                                           int(frame->getViewSize().getHeight()))),
        cr(cairo_create(surface)),
        context(std::make_unique<VSTGUI::CDrawContext>(frame, cr, frame->getViewSize())) {
    context->setDrawLog(&log);
  }
  ~Scanner() {
    context.reset();  // it restores the cairo state it saved
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Reads the layout table of a background drawn at `origin`; false when it has none.
  bool table(const VSTGUI::CBitmap* bitmap, CPoint origin, const std::string& owner) {
    if (!bitmap) return false;
    const std::string path = artworkFolder() + "/" + bitmap->getName() + ".layout";
    if (!std::filesystem::exists(path)) return false;
    Layout read;
    std::string error;
    if (!readLayoutTable(path, origin, read, &error)) {
      scan.layout.controls.push_back({"unreadable table " + error, CRect()});
      return true;
    }
    for (Text& t : read.paintedTexts) {
      if (t.control.empty()) t.control = owner;
      scan.layout.paintedTexts.push_back(t);
    }
    for (Panel& p : read.panels) scan.layout.panels.push_back(p);
    scan.backgrounds.push_back(bitmap->getName());
    return true;
  }

  // The texts a view draws when drawn alone on a clear canvas.
  std::vector<CDrawLogEntry> textsOf(CView* v) {
    log.clear();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    v->draw(context.get());
    // Picture-font texts, and the texts set in a system font that ink something.
    std::vector<CDrawLogEntry> texts = log.pictureTextDraws();
    for (const CDrawLogEntry& e : log.inkedTextDraws())
      if (e.kind == CDrawLogEntry::kText) texts.push_back(e);
    log.clear();
    return texts;
  }

  // The box of the pixels the view last drawn by textsOf painted inside its rectangle: an
  // invisible hit area or an idle hover picture covers nothing.
  CRect paintedBox(const CRect& within) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    CRect r(within);
    r.bound(CRect(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)));
    CRect box;
    bool any = false;
    for (long y = r.top; y < r.bottom; ++y)
      for (long x = r.left; x < r.right; ++x)
        if (reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24) {
          if (!any) box = CRect(x, y, x + 1, y + 1);
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
          any = true;
        }
    return any ? box : CRect();
  }

  void add(CView* v) {
    if (!v->isVisible()) return;
    const std::string name = nameOf(v);
    auto* container = dynamic_cast<OTViewContainer*>(v);
    if (!container) {
      for (const CDrawLogEntry& e : textsOf(v)) addText(e, name, v->getViewSize());
      // Only a picture laid over a region (a panel over part of the main page) hides what it
      // covers; any other control on a label is a fault, however much of it it covers.
      if (dynamic_cast<OTBackgroundImage*>(v)) hideCovered();
      // An image control that shows a page's picture (a panel drawn over the main page) is that
      // page's background: its labels lie on it.
      if (table(v->getBackground(), v->getViewSize().getTopLeft(), name)) return;
      if (const CRect painted = paintedBox(v->getViewSize()); !painted.isEmpty())
        scan.layout.controls.push_back({name, painted});
      return;
    }
    // A container's own texts are those its children do not draw.
    std::multimap<std::string, CRect> ofChildren;
    for (const OTViewContainerEntry& child : container->getEntries())
      if (child.control->isVisible())
        for (const CDrawLogEntry& e : textsOf(child.control)) ofChildren.emplace(e.text, e.rect);
    for (const CDrawLogEntry& e : textsOf(container)) {
      auto [from, to] = ofChildren.equal_range(e.text);
      bool childs = false;
      for (auto it = from; it != to; ++it)
        if (it->second == e.rect) {
          ofChildren.erase(it);
          childs = true;
          break;
        }
      if (!childs) addText(e, name, container->getViewSize());
    }
    if (paintsBackground(container)) {
      scan.layout.controls.push_back({name, container->getViewSize()});
      if (container->getStyle() & OTViewContainer::kStyleBitmap)
        table(container->getBackground(), container->getViewSize().getTopLeft(), name);
    }
    for (const OTViewContainerEntry& child : container->getEntries()) add(child.control);
  }

  // Painted labels that the picture just drawn covers wholly with opaque pixels cannot be seen:
  // they leave the page.
  void hideCovered() {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const CRect canvas(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    auto opaque = [&](CRect r) {
      r.bound(canvas);
      for (long y = r.top; y < r.bottom; ++y)
        for (long x = r.left; x < r.right; ++x)
          if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24) != 0xFF) return false;
      return !r.isEmpty();
    };
    std::vector<Text>& painted = scan.layout.paintedTexts;
    painted.erase(std::remove_if(painted.begin(), painted.end(), [&](const Text& t) { return opaque(t.ink); }),
                  painted.end());
  }

  void addText(const CDrawLogEntry& e, const std::string& control, const CRect& controlRect) {
    CRect field(e.rect);
    field.bound(controlRect);
    scan.layout.controlTexts.push_back({e.text, field, e.ink, "", control});
  }

  OTFrame* frame;
  cairo_surface_t* surface;
  cairo_t* cr;
  std::unique_ptr<VSTGUI::CDrawContext> context;
  CDrawLog log;
  PageScan scan;
};

}  // namespace

std::vector<CView*> visibleFrameViews(OTFrame* frame) {
  std::vector<CView*> views;
  CView* modal = frame->getModalView();
  for (long i = 0; i < frame->getNbViews(); ++i)
    if (CView* v = frame->getView(i); v && v->isVisible() && v != modal) views.push_back(v);
  if (modal && modal->isVisible()) views.push_back(modal);
  return views;
}

PageScan scanPage(OTFrame* frame, const std::vector<CView*>& roots, bool withFrameBackground) {
  Scanner scanner(frame);
  if (withFrameBackground) scanner.table(frame->getBackground(), frame->getViewSize().getTopLeft(), "");
  for (CView* v : roots)
    if (v) scanner.add(v);
  return scanner.scan;
}

void nameControl(Layout& layout, const std::string& prefix, const std::string& name) {
  for (Control& c : layout.controls)
    if (c.name.rfind(prefix, 0) == 0) c.name = name;
  for (Text& t : layout.controlTexts)
    if (t.control.rfind(prefix, 0) == 0) t.control = name;
}

}  // namespace page_check
