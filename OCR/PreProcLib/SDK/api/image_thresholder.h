// ImageThresholder: turns the page image the API object receives (an image
// descriptor, or raw rows of any bytes a pixel) into the instance's bilevel
// page bitmap, over a region of interest.
#ifndef ENGINE_IMAGE_THRESHOLDER_H
#define ENGINE_IMAGE_THRESHOLDER_H

#include <stdint.h>

class BITMAP_IMAGE;
struct ENGINE_IMAGE_DESCRIPTOR;
struct sdk_instance;

class ImageThresholder {
 public:
  ImageThresholder() = default;
  virtual ~ImageThresholder() = default;
  ImageThresholder(const ImageThresholder&) = delete;
  ImageThresholder& operator=(const ImageThresholder&) = delete;

  virtual void Clear() { pixels_ = nullptr; }
  virtual void GetRegionAndSize(int32_t* left, int32_t* top, int32_t* width, int32_t* height, int32_t* full_width,
                                int32_t* full_height) const;
  // The thresholder keeps no separate region image.
  virtual BITMAP_IMAGE* GetRegionImage() { return nullptr; }
  // Fills target (1 bit a pixel) from the image; the instance gives the
  // resolution and access checks. 1, 2, or the bitmap's failure.
  virtual int BinarizeToBitmap(const sdk_instance* instance, BITMAP_IMAGE* target);
  virtual void Init();

  bool HasNoImage() const { return pixels_ == nullptr; }
  // bytes_per_pixel 0: one bit a pixel, rows packed from the high bit.
  void SetRawImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel,
                   int32_t bytes_per_line);
  void SetImageDescriptor(const ENGINE_IMAGE_DESCRIPTOR* descriptor);
  void SetRegion(int32_t left, int32_t top, int32_t width, int32_t height);

 private:
  int threshold_rows(const sdk_instance* instance, BITMAP_IMAGE* target, const int* thresholds,
                     const int* polarities) const;

  const uint8_t* pixels_ = nullptr;
  int32_t full_width_ = 0;
  int32_t full_height_ = 0;
  int32_t bytes_per_pixel_ = 0;
  int32_t bytes_per_line_ = 0;
  int32_t region_x_ = 0;
  int32_t region_y_ = 0;
  int32_t region_width_ = 0;
  int32_t region_height_ = 0;
  const ENGINE_IMAGE_DESCRIPTOR* descriptor_ = nullptr;
};

#endif
