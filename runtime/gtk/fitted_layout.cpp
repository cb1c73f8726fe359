/*
 * Computes grown positions and sizes for a window's controls, one axis at a time. FitLayout builds
 * a table of which laid box encloses which, and fills an Axis for each direction. Fit grows each
 * control to its text, pushes later controls along by the growth before them, and widens enclosers
 * around their contents. FitLayout then widens the window to keep every margin, and places
 * right-locked, stretched and centred controls against the new width.
 */
#include "runtime/gtk/fitted_layout.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "runtime/core/controls.h"

namespace rt::gtk {

namespace {

// One axis of the layout: starts and sizes along it, and the spans across it, which decide what
// shares a row (for the horizontal axis) or a column (for the vertical one).
struct Axis {
  std::vector<int> laidStart, laidSize, need, crossStart, crossSize;
  std::vector<int> start, size;
};

bool Encloses(const LaidBox &outer, const LaidBox &inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.left + inner.width <= outer.left + outer.width &&
         inner.top + inner.height <= outer.top + outer.height;
}

void Fit(Axis &a, const std::vector<FitControl> &controls, const std::vector<std::vector<bool>> &encloses) {
  const size_t n = controls.size();
  auto laidEnd = [&a](size_t i) { return a.laidStart[i] + a.laidSize[i]; };
  auto enclosesAny = [&](size_t e) { return std::find(encloses[e].begin(), encloses[e].end(), true) != encloses[e].end(); };

  // Grown to the text, alike for all that shared a start and a size.
  a.size.assign(n, 0);
  // Controls with the same laid start and size grow alike: two at left 10, width 80, needing 90
  // and 100, both get 100.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      if (a.laidStart[j] == a.laidStart[i] && a.laidSize[j] == a.laidSize[i]) {
        a.size[i] = std::max({a.size[i], a.laidSize[j], a.need[j]});
      }
    }
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&a](size_t x, size_t y) { return a.laidStart[x] < a.laidStart[y]; });
  std::vector<int> shift(n, 0);
  // An encloser's growth depends on what it holds, which lies before what it pushes: two passes.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < n;) {
      size_t end = k;
      int moved = 0;
      // Each group of equal laid start gets one shift: the largest push from any control that ends
      // at or before its start, overlaps it across the axis, shares its page or the window, and
      // does not enclose it. A at left 10 width 80, grown to 100, pushes B at left 100 on its row
      // by 20.
      while (end < n && a.laidStart[order[end]] == a.laidStart[order[k]]) {
        size_t i = order[end++];
        for (size_t j = 0; j < n; ++j) {
          bool together = controls[i].page == controls[j].page || controls[i].page == 0 || controls[j].page == 0;
          bool side = a.crossStart[i] < a.crossStart[j] + a.crossSize[j] && a.crossStart[j] < a.crossStart[i] + a.crossSize[i];
          if (laidEnd(j) <= a.laidStart[i] && together && side && !encloses[j][i]) {
            moved = std::max(moved, shift[j] + a.size[j] - a.laidSize[j]);
          }
        }
      }
      for (size_t m = k; m < end; ++m) shift[order[m]] = moved;
      k = end;
    }
    for (size_t e = 0; e < n; ++e) {
      if (!enclosesAny(e)) continue;
      // An encloser keeps each content's laid distance to its end: a panel at 0 width 200 holding
      // a control at 10 width 150 (40 to spare), grown to 180, needs 10 + 180 + 40 = 230.
      int needed = a.laidSize[e];
      for (size_t c = 0; c < n; ++c) {
        if (!encloses[e][c]) continue;
        int contentEnd = a.laidStart[c] + shift[c] + a.size[c] + (laidEnd(e) - laidEnd(c));
        needed = std::max(needed, contentEnd - (a.laidStart[e] + shift[e]));
      }
      a.size[e] = needed;
    }
  }
  a.start.resize(n);
  for (size_t i = 0; i < n; ++i) a.start[i] = a.laidStart[i] + shift[i];
}

}  // namespace

FittedLayout FitLayout(int width, int height, const std::vector<FitControl> &controls) {
  const size_t n = controls.size();
  std::vector<std::vector<bool>> encloses(n, std::vector<bool>(n, false));
  for (size_t e = 0; e < n; ++e) {
    for (size_t c = 0; c < n; ++c) encloses[e][c] = e != c && Encloses(controls[e].laid, controls[c].laid);
  }
  Axis across, down;
  for (const FitControl &c : controls) {
    across.laidStart.push_back(c.laid.left);
    across.laidSize.push_back(c.laid.width);
    across.need.push_back(c.neededWidth);
    across.crossStart.push_back(c.laid.top);
    across.crossSize.push_back(c.laid.height);
    down.laidStart.push_back(c.laid.top);
    down.laidSize.push_back(c.laid.height);
    down.need.push_back(c.neededHeight);
    down.crossStart.push_back(c.laid.left);
    down.crossSize.push_back(c.laid.width);
  }
  Fit(across, controls, encloses);
  Fit(down, controls, encloses);

  // The window keeps each control's margin to its right and bottom edges.
  FittedLayout fitted{std::vector<LaidBox>(n), width, height};
  for (size_t i = 0; i < n; ++i) {
    const LaidBox &laid = controls[i].laid;
    // A window 300 wide with a control laid at 10 width 80 (210 to the edge), now at 10 width 100,
    // becomes 320 wide.
    fitted.width = std::max(fitted.width, across.start[i] + across.size[i] + width - (laid.left + laid.width));
    fitted.height = std::max(fitted.height, down.start[i] + down.size[i] + height - (laid.top + laid.height));
  }
  const int wider = fitted.width - width;
  for (size_t i = 0; i < n; ++i) {
    const FitControl &c = controls[i];
    int left = across.start[i], right = left + across.size[i];
    bool lockedLeft = c.locks & kLockLeft, lockedRight = c.locks & kLockRight;
    // Right-locked only: moved by the window's growth, keeping its right margin, unless fitting
    // already put it further right.
    if (lockedRight && !lockedLeft) {
      left = std::max(left, c.laid.left + wider);
      right = left + across.size[i];
    } else if (lockedRight) {
      right = std::max(right, c.laid.left + c.laid.width + wider);
    } else if (std::abs(2 * c.laid.left + c.laid.width - width) <= 1) {
      left = (fitted.width - across.size[i]) / 2;
      right = left + across.size[i];
    }
    // Only horizontal locks are handled; vertically each box takes its fitted start and size as
    // they are.
    fitted.boxes[i] = LaidBox{left, down.start[i], right - left, down.size[i]};
  }
  return fitted;
}

}  // namespace rt::gtk
