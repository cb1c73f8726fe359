// How the framework's controls look in GTK.
#pragma once

#include <gtk/gtk.h>

namespace rt::gtk {

// Once per display: lets buttons, fields and menus keep to the small boxes the layouts give them.
void InstallWidgetStyle();
// A popup's rows take no more height than a button's caption.
void CompactPopupRows(GtkWidget *combo);
// A popup's rows are cut short with an ellipsis rather than widening it past the width it was
// given (a row added later, longer than those it was measured by).
void FitPopupRowsToBox(GtkWidget *combo);

// A control's own font: `size` in points of the layout (0 is the theme's size), bold or not.
void ApplyFont(GtkWidget *widget, int size, bool bold);

}  // namespace rt::gtk
