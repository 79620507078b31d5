// What each screen offers before it reads: exactly the keys it acts on, each
// with a label, read after read along a whole run. A platform that shows the
// keys (the page's key pad) shows these and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/flow.hpp"
#include "support/memory_io.hpp"
#include "terminal/sjis_utf8.hpp"

namespace {

using terminal::KeyOffers;

// The script's keys, noting the keys offered before each read.
class OfferRecorder : public terminal::ScriptInput {
 public:
  using ScriptInput::ScriptInput;
  void offer(KeyOffers offers) override {
    std::string keys;
    for (const auto& o : offers) {
      keys += static_cast<char>(o.key);
      labels.emplace_back(o.label);
    }
    reads.push_back(keys);
    std::string meant;
    for (const auto& o : offers) {
      terminal::SjisToUtf8 converter;
      std::string label;
      converter.convert(o.label, label);
      meant += (o.key == '\r' ? std::string("Return") : std::string(1, static_cast<char>(o.key))) + " " + label + "; ";
    }
    meanings.push_back(meant);
  }
  std::vector<std::string> reads;
  std::vector<std::string> labels;
  std::vector<std::string> meanings;  // per read: "key label; " for each key, in UTF-8
};

std::vector<std::string> offers_along(const std::string& keys, OfferRecorder* out = nullptr) {
  OfferRecorder in(keys);
  terminal::MemoryOutput bytes;
  terminal::NoPause pause;
  terminal::Console console(bytes, in, pause);
  terminal::run_until_halt(console, [](terminal::Console& c) { dialogue::run_dialogue(c); });
  if (out) *out = in;
  return in.reads;
}

std::string answers(char each) {
  std::string keys;
  for (int i = 0; i < 20; ++i) keys += std::string(i ? "\r" : "") + each;
  return keys;
}

using Reads = std::vector<std::string>;

TEST(KeyOffersTest, EachReadOffersTheKeysItsScreenTakes) {
  const Reads question = {"10", "\r"};
  Reads consultation = {"1234", "abz"};
  for (int i = 0; i < 20; ++i) {
    consultation.push_back("10");
    if (i < 19) consultation.push_back("\r");
  }
  Reads verdict_then_knowledge = consultation;
  verdict_then_knowledge.insert(verdict_then_knowledge.end(), {"tw", "tw", "z", "z", "1234"});

  const struct {
    const char* what;
    std::string keys;
    Reads reads;  // one per key read, the last one at the end of the script
  } cases[] = {
      {"main menu, a wrong key", "x", {"1234", "1234"}},
      {"preface, a wrong key, back", "1y\r", {"1234", "\r", "\r", "1234"}},
      {"diagnosis menu to knowledge", "2xb", {"1234", "abz", "abz", "z"}},
      {"a wrong answer asks again", "2a7", {"1234", "abz", "10", "10"}},
      {"give-up between questions", "2a1x", {"1234", "abz", "10", "\r"}},
      {"verdict, a wrong key, knowledge, a wrong key, menu", "2a" + answers('1') + "xtyz",
       verdict_then_knowledge},
      {"farewell reads nothing", "4", {"1234"}},
  };
  for (const auto& c : cases) EXPECT_EQ(offers_along(c.keys), c.reads) << c.what;
}

TEST(KeyOffersTest, EveryOfferedKeyHasALabelThatShowsInUtf8) {
  OfferRecorder seen("");
  offers_along("1\r2b" "z2a" + answers('0') + "t", &seen);
  ASSERT_FALSE(seen.labels.empty());
  for (const std::string& label : seen.labels) {
    std::string utf8;
    terminal::SjisToUtf8 converter;
    converter.convert(label, utf8);
    EXPECT_FALSE(label.empty());
    EXPECT_FALSE(converter.pending()) << utf8;
    EXPECT_EQ(utf8.find(terminal::SjisToUtf8::kReplacement), std::string::npos) << utf8;
  }
}

// Each key is labelled with what it does on its screen (the page's key pad
// shows these labels on its buttons).
TEST(KeyOffersTest, EachScreensKeysAreLabelledWithWhatTheyDo) {
  const std::string menu = "1 まえがき; 2 肥大症か癌かの診断; 3 危険因子の知識; 4 終了; ";
  const std::string preface = "Return メニューへ戻る; ";
  const std::string diagnosis_menu = "a 推論診断スタート; b 危険因子の知識; z メニューへ戻る; ";
  const std::string question = "1 はい; 0 いいえ; ";
  const std::string between_questions = "Return 次の質問; ";
  const std::string verdict = "t 危険因子の知識; w メニューへ戻る; ";
  const std::string knowledge = "z メニューへ戻る; ";
  Reads expected = {menu, preface, menu, diagnosis_menu, question};
  for (int i = 1; i < 20; ++i) expected.insert(expected.end(), {between_questions, question});
  expected.insert(expected.end(), {verdict, knowledge, menu});

  OfferRecorder seen("");
  offers_along("1\r2a" + answers('1') + "tz", &seen);
  EXPECT_EQ(seen.meanings, expected);
}

}  // namespace
