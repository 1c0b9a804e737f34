#pragma once
// A page that looks like a document: white, with lines of "words" (dark
// boxes of varied widths) every 24 rows, a heading band now and then.
#include <QImage>

QImage makeBenchPage(int width, int height);
