#pragma once
// Synthetic wheel clicks through the XTEST extension. X has no pixel-precise
// synthetic scroll: one click is one notch of the wheel, and the application
// under the pointer decides how far a notch scrolls.
namespace XTestWheel {

// True on X11 when the server offers XTEST.
bool available();

// One click of wheel button 5 (towards the end of the document) at the
// pointer's current place. False when nothing could be sent.
bool postWheelDown();

} // namespace XTestWheel
