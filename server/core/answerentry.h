#pragma once
#include <Qt>
#include <optional>

// The answer a released key gives while the answer-key editor waits for one:
// 1 to 5 (a to e) for the digit keys 1 to 5 of the main keyboard and the
// letter keys A to E. The same letter keys give the same answers when the
// keyboard is switched to the Russian layout, where they arrive as Ф, И, С, В
// and У. Any other key (the keypad's digits among them) gives nothing.
std::optional<int> answerForKey(int key, Qt::KeyboardModifiers modifiers);
