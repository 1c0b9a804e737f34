#pragma once
// Self-tests of text recognition and the result panel, started by the
// developer harness:
//   "QUORVEL_OCRFOCUS_TEST": the panel opened on a rendered image takes the
//   keyboard in its text view, and Ctrl+A selects all of the recognised text;
//   "QUORVEL_PIN_TEST" 5: the overlay's OCR action on a real capture opens the
//   panel with recognised text, and its system translation ends;
//   "QUORVEL_PIN_TEST" 6: known lines in a window of their own are recognised
//   through the overlay and shown in a visible panel.
// Each prints its lines to stderr and ends the process.
#include <QCoro/QCoroTask>

#include <functional>

class AIResultWindowManager;
class SelectionOverlayController;

QCoro::Task<void> ocrFocusSelfTest(AIResultWindowManager &manager);
// `startCapture` opens the capture overlay the way the capture action does
// (permission and recording checks included) and returns at once.
QCoro::Task<void> aiProcessSelfTest(AIResultWindowManager &manager, std::function<void()> startCapture,
                                    SelectionOverlayController &overlay);
QCoro::Task<void> ocrSelfTest(AIResultWindowManager &manager, std::function<void()> startCapture,
                              SelectionOverlayController &overlay);
