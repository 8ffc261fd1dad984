#pragma once
// An image of the editor, loaded once by file name from the resource folder (PNG with alpha,
// uncompressed 24/32-bit BMP as opaque) or made empty at a size. Draws a region of itself from a
// source offset, plainly, transparently or alpha-blended; source pixels outside the image draw
// nothing. A file that cannot be loaded leaves a bitmap of size 0 that draws nothing.

#include <string>

#include "vstgui/CBaseObject.h"
#include "vstgui/CColor.h"
#include "vstgui/CRect.h"
#include "vstgui/CResourceDescription.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CDrawContext;
class CFrame;

class CBitmap : public CBaseObject {
public:
  explicit CBitmap(const CResourceDescription& desc);
  // An empty (fully transparent) image of the size.
  CBitmap(CFrame& frame, CCoord width, CCoord height);
  CBitmap();
  ~CBitmap() override;

  // Draws the image's pixels (offset.x + i, offset.y + j) at (rect.left + i, rect.top + j) over
  // the rectangle, with the image's alpha.
  virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
  // The same; the image's alpha channel carries the transparency.
  virtual void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
  // The same with the whole image weighted by alpha / 255.
  virtual void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0),
                              unsigned char alpha = 128);

  CCoord getWidth() const { return width; }
  CCoord getHeight() const { return height; }
  bool isLoaded() const { return surface != nullptr; }
  const CResourceDescription& getResourceDescription() const { return resourceDesc; }
  const std::string& getName() const { return resourceDesc.name; }

  void setTransparentColor(const CColor color) { transparentColor = color; }
  CColor getTransparentColor() const { return transparentColor; }
  void setNoAlpha(bool state) { noAlpha = state; }
  bool getNoAlpha() const { return noAlpha; }

  // Copies the image into dest as width x height pixels of the bytes red, green, blue, alpha,
  // colours premultiplied by alpha, rows one after the other. False without an image.
  bool CopyRawData(void* dest);

  // The decoded image (premultiplied ARGB32), null when nothing was loaded.
  cairo_surface_t* getSurface() const { return surface; }
  // How many image files this process decoded (each bitmap decodes its file once).
  static long getDecodeCount();

protected:
  void load();
  void drawImage(CDrawContext* context, const CRect& rect, const CPoint& offset, int mode, unsigned char alpha);

  CResourceDescription resourceDesc;
  cairo_surface_t* surface = nullptr;
  CCoord width = 0;
  CCoord height = 0;
  CColor transparentColor = kTransparentCColor;
  bool noAlpha = false;
};

}  // namespace VSTGUI
