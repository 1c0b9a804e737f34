#pragma once
// Translation of the text selected in another application. Returns at once;
// nothing is reported to the caller.
void translateSelectedText();
