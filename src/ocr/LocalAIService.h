#pragma once
// The on-device text-recognition service. It keeps no state of its own: the
// recognition engine lives with the recognizer that does the work.
#include "ocr/AIService.h"

class LocalAIService final : public AIService
{
public:
    LocalAIService() = default;
};
