#include "dialogue/screens.hpp"
#include "terminal/helpers.hpp"
#include "texts/keys.hpp"
#include "texts/knowledge.hpp"

namespace dialogue {

using terminal::Console;
using terminal::type_at;

Screen show_risk_knowledge(Console& console, int) {
  // The block starts with its own line end and relies on the clear leaving the
  // cursor at the top-left corner.
  console.clear_screen();
  console.set_attribute(37);
  console.write_term(texts::KNOWLEDGE_BLOCK);

  type_at(console, 33, {19, 1}, texts::KNOWLEDGE_CLOSING_1);
  type_at(console, 33, {20, 1}, texts::KNOWLEDGE_CLOSING_2);
  type_at(console, 33, {21, 1}, texts::KNOWLEDGE_CLOSING_3);

  terminal::show_at(console, 0, {23, 10}, texts::KNOWLEDGE_PROMPT);
  static constexpr std::array<Choice<Screen>, 1> kChoices{{{'z', texts::KEY_MENU, {main_menu}}}};
  if (const auto* choice = read_choice(console, kChoices, Echo::on)) return choice->then;
  // Any other key redraws the whole screen, without a bell.
  return {show_risk_knowledge};
}

}  // namespace dialogue
