#pragma once

// What a screen reader needs beyond the names the controls are given where they are built: the
// text field inside an editable drop-down named as its box, the buttons of a dialog's button box
// named by their texts, and a drop-down announced by its name rather than by its value.

class QWidget;

namespace ui {

// Once per process: a drop-down with an accessible name is announced by that name and its value
// is its current text (the toolkit's own gives a drop-down's value as its name on this platform).
void installAccessibleNames();

// Under `root`: each editable drop-down's text field without a name gets its box's name, and
// each button without a name gets its text (the & of a mnemonic left out; a table's corner button
// 全选). Call once the
// controls are built and named.
void nameInnerControls(QWidget* root);

}  // namespace ui
