// Where a window's controls go when their texts need more room than the layout gives (large text
// settings): a control grows to what its text needs, the controls after it on its row or in its
// column move on, what encloses it (a tab panel) grows around it, and the window with them all.
// Controls that shared a column or a row still share it; one locked to the window's right edge
// stays at that edge, one locked to both stretches, and one in the middle stays in the middle.
#pragma once

#include <vector>

namespace rt::gtk {

struct LaidBox {
  int left = 0, top = 0, width = 0, height = 0;
};

struct FitControl {
  LaidBox laid;
  int neededWidth = 0, neededHeight = 0;  // what its text needs; 0 for a control without text
  int locks = 0;                          // the core's kLock bits
  int page = 0;                           // the tab panel page it shows on; 0 for the window itself
};

struct FittedLayout {
  std::vector<LaidBox> boxes;  // in the order of the controls
  int width = 0, height = 0;
};

FittedLayout FitLayout(int width, int height, const std::vector<FitControl> &controls);

}  // namespace rt::gtk
