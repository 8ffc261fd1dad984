#pragma once
// A draw context over an image of its own, later copied onto another context. Its pixel memory
// can also be handed out as 32-bit words holding alpha, red, green, blue in bytes 0 to 3
// (premultiplied); once handed out, that memory is the picture copyFrom shows.

#include <cstdint>
#include <vector>

#include "vstgui/CDrawContext.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CBitmap;

class COffscreenContext : public CDrawContext {
public:
  COffscreenContext(CFrame* frame, long width, long height, const CColor backgroundColor = kBlackCColor);
  ~COffscreenContext() override;

  // Copies the region of this image that starts at srcOffset into destRect of dest.
  void copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset = CPoint(0, 0));

  long getWidth() const { return width; }
  long getHeight() const { return height; }
  // width x height words, rows one after the other (see above); null for an empty context.
  uint32_t* getPixelMemory();
  cairo_surface_t* getSurface() const { return surface; }

private:
  static cairo_t* createCairo(long width, long height, const CColor& background);
  void syncPixelMemory();

  cairo_surface_t* surface;
  long width;
  long height;
  std::vector<uint32_t> pixelMemory;
  bool pixelMemoryHandedOut = false;
};

}  // namespace VSTGUI
