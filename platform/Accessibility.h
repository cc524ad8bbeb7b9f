#pragma once

class QWidget;

// A control the form keeps but never shows (a hidden default button, spare boxes): screen readers
// do not list it, as a person does not see it. It keeps its id, its clicks and its place in the
// focus chain; only its window's accessible children leave it out. Call before the window is
// first shown.
void hideFromAccessibility(QWidget* neverShown);
