// Vector drawings made with the vector kernel for the conversion tests.
#ifndef DOCCORE_VECTOR_TEST_SUPPORT_H
#define DOCCORE_VECTOR_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "vkdoccore.h"
#include "vkvkrn.h"

inline VecPenDesc VecTestPen(uint32_t bgr, int32_t width) {
  VecPenDesc p{};
  p.uStructSize = sizeof p;
  p.u.log.widthX = width;
  p.u.log.colour = bgr;
  return p;
}

// A drawing of one active layer, freed with the test.
struct VectorDrawing {
  VectorDrawing() {
    EXPECT_EQ(V_Call_VecInit(d.get()), 1);
    VecLayerDesc desc{};
    desc.uStructSize = sizeof desc;
    std::strcpy(desc.name, "main");
    desc.visible = 1;
    layer.uStructSize = sizeof layer;
    EXPECT_EQ(V_Call_VecAddLayerA(d.get(), &desc, &layer, 0), 1);
    EXPECT_EQ(V_Call_VecSetActiveLayer(d.get(), &layer), 1);
  }
  ~VectorDrawing() { V_Call_VecFree(d.get()); }
  void SetExtent(double x0, double y0, double x1, double y1) {
    VecPoint lower{x0, y0, 0, 0}, upper{x1, y1, 0, 0};
    EXPECT_EQ(V_Call_VecSetParallelogram(d.get(), &lower, &upper), 1);
  }
  std::unique_ptr<VecDrawing> d{new VecDrawing};
  VecLayer layer{};
};

#endif
