/*
 * Runs the questionnaire from the first prompt to the saved report. The Dialogue helpers share one
 * console: a prompt is typed in one colour, the answer is read in another, stored in the record
 * and told to the observer. The steps depend on their order, because each starts from the cursor
 * position and colour the one before it left. The report comes last, and a report that cannot be
 * saved ends the program there instead of returning.
 */
#include "questionnaire/dialogue.h"

#include <cstdint>
#include <string_view>

#include "questionnaire/report_writer.h"
#include "questionnaire/type_out.h"

namespace tyx {

namespace {

constexpr int kPromptColour = 9;  // prompts and brackets
constexpr int kEchoColour = 3;    // what the applicant types

class Dialogue {
 public:
  explicit Dialogue(Console& console) : console_(console) {}

  void Type(std::string_view prompt) { TypeOut(console_, AnswerText(prompt), kPromptColour); }

  void Read(AnswerText& field) {
    console_.SetTextColour(kEchoColour);
    // Both limits are 255, the capacity of an answer text, so a full line is kept whole.
    field = ToAnswerText(console_.ReadLine(255));
    Taken(field);
  }

  // Tells the console's observer, if any, what the applicant answered.
  void Taken(std::string_view answer) {
    if (ProgramObserver* observer = console_.presentation().observer) observer->AnswerTaken(answer);
  }

  void Ask(std::string_view prompt, AnswerText& field) {
    Type(prompt);
    Read(field);
  }

  // "[" in column 4, "]" in closeColumn, the answer typed from column 5; in
  // the colour left by the prompt, 9.
  void Brackets(int row, int closeColumn) {
    // The '[' goes where the cursor stands, so the caller has to move to column 4 of the row
    // first.
    console_.WriteChar('[');
    console_.MoveCursor(closeColumn, row);
    console_.WriteChar(']');
    console_.MoveCursor(5, row);
  }

 private:
  Console& console_;
};

constexpr std::uint8_t UpperCase(std::uint8_t key) {
  // Changes ASCII letters only; other code page 437 bytes come back as they are.
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}

}  // namespace

void RunQuestionnaire(Console& console, GraphicsScreen& graphics, FileSystem& files, StandardOutput& output,
                      ApplicationRecord& record) {
  Dialogue dialogue(console);

  graphics.Clear();
  graphics.Close();
  // The prompts below go down to row 33, which a text mode of 25 lines would not have.
  console.SetTextMode(259);
  console.Pause(2600);
  dialogue.Type("    So.. You want to join TyX? Okay just answer the following questions.");
  console.MoveCursor(4, 7);
  console.Pause(990);

  dialogue.Ask("Handle ?  ", record.handle);
  dialogue.Ask("Handle abbreviation ?  ", record.handleAbbreviation);
  dialogue.Ask("Country ?  ", record.country);
  dialogue.Ask("Age ?  ", record.age);
  dialogue.Ask("Sex ?  ", record.sex);
  dialogue.Ask("Present affils ?  ", record.presentAffiliations);
  dialogue.Ask("Past affils ?  ", record.pastAffiliations);
  dialogue.Ask("What are you applying for ?  ", record.applyingFor);
  // Quotes the answer just read, so this has to follow the question before it. The opening takes
  // 33 of the 255 characters, so an answer of 222 or more pushes out the " ?  " at the end.
  dialogue.Ask(Join(Join("For how long have you been doing ", record.applyingFor), " ?  "), record.experienceDuration);

  dialogue.Type("Tell us: Why you wanna join and why we should let you in");
  console.MoveCursor(4, 17);
  console.Pause(150);
  dialogue.Brackets(17, 46);
  dialogue.Read(record.reason1);
  AnswerText* const reasons[] = {&record.reason2, &record.reason3};
  for (int i = 0; i < 2; ++i) {
    const int row = 18 + i;
    console.MoveCursor(4, row);
    // Read left the echo colour behind, and no prompt comes before these rows to set the brackets'
    // colour again.
    console.SetTextColour(kPromptColour);
    dialogue.Brackets(row, 46);
    dialogue.Read(*reasons[i]);
  }

  console.MoveCursor(4, 20);
  dialogue.Type("Have you got access to InterNet [Y/N] ? ");
  console.SetTextColour(kEchoColour);
  // One key is the whole answer, with no Enter to wait for. It is stored as typed, and its case is
  // folded only for the test below.
  record.internetAccessKey = console.WaitKey();
  // The length is given as 1, so even a key of 0 reaches the observer as one character.
  dialogue.Taken(std::string_view(reinterpret_cast<const char*>(&record.internetAccessKey), 1));
  console.WriteChar(record.internetAccessKey);
  console.WriteNewLine();
  // Every key but Y and y counts as no. Both branches fill contact, so the record is complete
  // either way.
  if (UpperCase(record.internetAccessKey) == 'Y') {
    dialogue.Ask("e-mail address ?  ", record.contact);
  } else {
    dialogue.Type("No? then how can we get in touch with you ?  ");
    console.MoveCursor(4, 22);
    dialogue.Brackets(22, 66);
    dialogue.Read(record.contact);
  }

  console.MoveCursor(1, 33);
  dialogue.Type("    Okay that's it now read the \"application info\" [B] in the menu.");
  // The key itself is not used; the wait holds the last prompt on the screen before the report is
  // written.
  console.WaitKey();

  WriteReport(console, files, output, record);
  console.MoveCursor(1, 1);
}

}  // namespace tyx
