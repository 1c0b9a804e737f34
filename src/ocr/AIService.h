#pragma once
// What AppState holds as its text-recognition service. The app's only
// implementation is LocalAIService (on-device recognition).
class AIService
{
public:
    virtual ~AIService() = default;
};
