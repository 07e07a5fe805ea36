// Picking the profile photo: the bytes of the last good pick are what is sent.
#include <algorithm>
#include <fstream>

#include "AccountFixture.h"
#include "app/SceneNames.h"
#include "app/account/GalaryManager.h"
#include "platform/engine/ImageCodec.h"
#include "platform/gallery/Gallery.h"
#include "platform/gallery/PictureListPopup.h"
#include "platform/nav/Navigation.h"
#include "tests/support/TestImages.h"

namespace accounttest {

// Shared by the photo cases: a case writes picture files into the server's folder, runs a pick to
// its end, and decodes the bytes the app kept to tell by their size which picture they came from.
class PhotoPick : public AppAgainstServer {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // before its path is returned. The name may contain a subfolder, but that folder must already
  // exist, as the stream does not create it.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = server.Folder() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // Picks `path` (or cancels, when empty) and lets the load finish.
  void Pick(const std::string& path) {
    auto& picker = platform::gallery::Gallery::Picker();
    if (path.empty()) {
      picker.Cancel();
    } else {
      picker.SetNextPick(path);
    }
    // The wait below looks for a line in the log, and the line of an earlier pick would end it
    // immediately.
    log.Clear();
    app::GalaryManager::Instance().PickImage(64);
    // Both conditions are needed: the count of loads is also zero before the load has begun, and
    // the path is logged while the load may still be running. A cancelled pick logs the line too,
    // with an empty path, so it ends the wait as well.
    RunUntil([&] { return log.Contains("Image path: ") && app::GalaryManager::Instance().RunningLoads() == 0; });
    Frame();
  }
  static platform::Texture Decoded(const std::vector<std::uint8_t>& png) {
    // Bytes that cannot be decoded give a default texture, so a case fails on its size check
    // instead of reading an empty optional.
    return platform::DecodeImage(png).value_or(platform::Texture{});
  }
};

TEST_F(PhotoPick, SecondPickWinsCancelAndBrokenFilesKeepIt) {
  StartApp();
  Frame();
  auto& gallery = app::GalaryManager::Instance();
  // Both sides are below the limit of 64 that Pick passes, so this picture must keep its width of
  // 20 and not be enlarged.
  const std::string first = Write("first.png", testsupport::MakePng(testsupport::PngKind::Rgb8, 20, 10).bytes);
  const std::string second = Write("second.jpg", testsupport::MakeJpeg(300, 150, 10, 200, 30));
  // Starts like a PNG file but has no valid content after that, so the pick itself succeeds and
  // the failure comes only when the picture is loaded.
  const std::string broken = Write("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});

  Pick(first);
  ASSERT_FALSE(gallery._bytes.empty());
  EXPECT_TRUE(log.Contains("Permission result: Granted"));
  EXPECT_EQ(Decoded(gallery._bytes).width, 20);

  Pick(second);
  // The larger side, 300, is brought down to 64, and the other follows in proportion: 150 * 64 /
  // 300 = 32.
  const platform::Texture secondPicture = Decoded(gallery._bytes);
  EXPECT_EQ(secondPicture.width, 64) << "bounded to maxSize on the larger side";
  EXPECT_EQ(secondPicture.height, 32) << "aspect kept";
  // A copy, since gallery refers to the live object and its bytes would otherwise be compared with
  // themselves.
  const auto kept = gallery._bytes;

  Pick("");
  // HasLine, not Contains: the whole line must be the bare prefix, which shows that the path was
  // empty.
  EXPECT_TRUE(log.HasLine("Image path: "));
  EXPECT_EQ(gallery._bytes, kept);

  Pick(broken);
  EXPECT_TRUE(log.HasLine("Couldn't load texture from " + broken));
  EXPECT_EQ(gallery._bytes, kept);
  EXPECT_FALSE(gallery.base64String.empty());
}

TEST_F(PhotoPick, RefusedPermissionPicksNothing) {
  StartApp();
  Frame();
  platform::gallery::Gallery::Picker().SetPermission(platform::gallery::Permission::Denied);
  log.Clear();
  app::GalaryManager::Instance().PickImage(64);
  // No path line is expected that could end a wait, so the case lets a fixed time pass and then
  // checks that nothing came.
  Advance(0.5);
  EXPECT_TRUE(log.HasLine("Permission result: Denied"));
  EXPECT_FALSE(log.Contains("Image path: "));
  EXPECT_TRUE(app::GalaryManager::Instance()._bytes.empty());
  // The picker is not part of the fixture, so the refusal would otherwise remain in force for the
  // cases that follow.
  platform::gallery::Gallery::Picker().SetPermission(platform::gallery::Permission::Granted);
}

// The photo buttons in a window: where the desktop has no file chooser the pictures folder is
// offered in a popup of the scene; a file dropped on the window is taken on the photo screens.
class PhotoPickInWindow : public PhotoPick {
 protected:
  using ImagePicker = platform::gallery::ImagePicker;
  // The chooser and a waiting drop belong to the shared picker. They are removed here so that no
  // later case is offered this one's folder or file.
  void TearDown() override {
    platform::gallery::Gallery::Picker().UseChooser(nullptr);
    platform::gallery::Gallery::Picker().DiscardDrop();
    PhotoPick::TearDown();
  }
  // Offers `dir` as the desktop does when no portal answers.
  static void OfferFolder(const std::filesystem::path& dir) {
    // The folder is captured by value at both levels, because the request and its task run after
    // this function has returned. The files are listed anew on every request, so pictures written
    // after this call are offered too.
    platform::gallery::Gallery::Picker().UseChooser([dir](const ImagePicker::Request&) {
      return platform::Task<ImagePicker::ChooserAnswer>::Start([dir] {
        ImagePicker::ChooserAnswer answer;
        answer.kind = ImagePicker::ChooserAnswer::Kind::InAppList;
        answer.list.folder = dir;
        answer.list.files = platform::gallery::ListPictures(dir, ImagePicker::kListLimit);
        return answer;
      });
    });
  }
  // Goes through the steps by their events alone, without filling in the forms; the photo button
  // is on the last of them.
  void ToPhotoStep() {
    for (const char* event :
         {app::names::event::kOpenRegister, app::names::event::kRegisterTwo, app::names::event::kRegisterThree})
      platform::nav::Navigation::Send(event);
    Frame();
    ASSERT_TRUE(ShownActive(kRegister3));
  }
  platform::nav::Popup& Chooser() { return *platform::nav::Popup::Find(app::names::popup::kPhotoPicker); }
  std::vector<platform::GameObject*> Rows() {
    std::vector<platform::GameObject*> rows;
    // Children that are already destroyed are left out, so a list made afresh is not counted
    // together with the rows of the one before.
    for (platform::Transform* child : engine->Find(kPopup + "/Panel/List/Content")->transform().children())
      if (child->gameObject().IsAlive()) rows.push_back(&child->gameObject());
    return rows;
  }
  // The popup's message as drawn: its lines that hold text.
  std::vector<std::string> MessageLines() {
    std::vector<std::string> lines;
    // The popup spreads its message over four texts, and those a message does not need are empty.
    // Skipping them gives a list that can be compared with the expected lines directly.
    for (const char* name : {"Message", "Message1", "Message2", "Message3"})
      if (const std::string& text = At<platform::ui::Text>(kPopup + "/Panel/" + name).text; !text.empty())
        lines.push_back(text);
    return lines;
  }
  static std::string Label(platform::GameObject* row) {
    // Relies on the row's first child being the one that holds the text.
    return row->transform().children().front()->gameObject().GetComponent<platform::ui::Text>()->text;
  }
  // The caller must clear the log before starting the pick, or an older path line would count for
  // this one.
  bool Loaded() {
    return RunUntil([&] { return log.Contains("Image path: ") && app::GalaryManager::Instance().RunningLoads() == 0; });
  }
  static inline const std::string kRegister3 = app::names::ScreenPath(app::names::screen::kRegister3);
  static inline const std::string kPopup = app::names::PopupsPath() + "/" + app::names::popup::kPhotoPicker;
};

TEST_F(PhotoPickInWindow, TheListedPictureIsTheOneTakenAndCancelKeepsIt) {
  StartApp();
  Frame();
  const auto dir = server.Folder() / "Pictures";
  std::filesystem::create_directories(dir);
  Write("Pictures/b-sea.jpg", testsupport::MakeJpeg(40, 20, 10, 100, 200));
  Write("Pictures/a-desert.png", testsupport::MakePng(testsupport::PngKind::Rgb8, 30, 30).bytes);
  // Not a picture, so it must not appear: three files are written and two rows are expected.
  Write("Pictures/notes.txt", {'n', 'o'});
  OfferFolder(dir);
  ToPhotoStep();

  log.Clear();
  ASSERT_TRUE(Press(kRegister3 + "/PhotoButton"));
  ASSERT_TRUE(RunUntil([&] { return Chooser().IsShown(); }));
  EXPECT_EQ(MessageLines(), platform::gallery::PictureListPopup::ListMessage(platform::gallery::ShownFolder(dir), 0));
  std::vector<platform::GameObject*> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  // The rows are in order of name, not of writing: b-sea.jpg was written first and comes second.
  EXPECT_EQ(Label(rows[0]), "a-desert.png");
  EXPECT_EQ(Label(rows[1]), "b-sea.jpg");
  EXPECT_FALSE(log.Contains("Image path: ")) << "the list waits for the person";

  // The second row is pressed, so a pick that simply took the first would be noticed: b-sea.jpg is
  // 40 wide, a-desert.png 30.
  ASSERT_TRUE(rows[1]->GetComponent<platform::ui::Button>()->Press());
  ASSERT_TRUE(Loaded());
  EXPECT_TRUE(log.HasLine("Image path: " + (dir / "b-sea.jpg").string()));
  auto& gallery = app::GalaryManager::Instance();
  ASSERT_FALSE(gallery._bytes.empty());
  EXPECT_EQ(Decoded(gallery._bytes).width, 40);
  ASSERT_TRUE(gallery._Image && gallery._Image->sprite);
  EXPECT_EQ(gallery._Image->sprite->texture->width, 40) << "the preview shows the photo picked";
  EXPECT_EQ(gallery._Image->color, platform::Color::White()) << "drawn, no longer clear over the empty slot";
  EXPECT_FALSE(Chooser().IsShown());
  const auto kept = gallery._bytes;

  // Opened again, the list is made afresh; Cancel picks nothing and keeps the photo.
  log.Clear();
  ASSERT_TRUE(Press(kRegister3 + "/PhotoButton"));
  ASSERT_TRUE(RunUntil([&] { return Chooser().IsShown(); }));
  EXPECT_EQ(Rows().size(), 2u);
  ASSERT_TRUE(Press(kPopup + "/Panel/CancelButton"));
  // Nothing is loaded after a cancel, so the path line alone marks the end of the pick.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Image path: "); }));
  EXPECT_TRUE(log.HasLine("Image path: "));
  EXPECT_EQ(gallery._bytes, kept);
  EXPECT_FALSE(platform::gallery::Gallery::Picker().Busy());

  // Closed another way (Escape hides the popup in front): the same cancel.
  log.Clear();
  ASSERT_TRUE(Press(kRegister3 + "/PhotoButton"));
  ASSERT_TRUE(RunUntil([&] { return Chooser().IsShown(); }));
  // Hiding the popup directly skips its Cancel button, yet the waiting pick must still be
  // answered, or the picker would stay busy.
  Chooser().Hide();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Image path: "); }));
  EXPECT_TRUE(log.HasLine("Image path: "));
  EXPECT_FALSE(platform::gallery::Gallery::Picker().Busy());
}

TEST_F(PhotoPickInWindow, AnEmptyFolderSaysSoAndWhatToDo) {
  StartApp();
  Frame();
  const auto dir = server.Folder() / "Empty";
  std::filesystem::create_directories(dir);
  OfferFolder(dir);
  ToPhotoStep();
  ASSERT_TRUE(Press(kRegister3 + "/PhotoButton"));
  ASSERT_TRUE(RunUntil([&] { return Chooser().IsShown(); }));
  const std::vector<std::string> lines = MessageLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "No pictures in " + platform::gallery::ShownFolder(dir) + ".");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("drop") != std::string::npos; }));
  EXPECT_FALSE(ShownActive(kPopup + "/Panel/List"));
  EXPECT_TRUE(ShownActive(kPopup + "/Panel/CancelButton"));
  // Ends the open request, so that the case does not finish with a pick still waiting for its
  // answer.
  ASSERT_TRUE(Press(kPopup + "/Panel/CancelButton"));
  ASSERT_TRUE(RunUntil([&] { return !platform::gallery::Gallery::Picker().Busy(); }));
}

TEST_F(PhotoPickInWindow, ADroppedFileIsThePhotoOnlyOnAPhotoScreen) {
  StartApp();
  Frame();
  const std::string dropped = Write("dropped.png", testsupport::MakePng(testsupport::PngKind::Rgb8, 24, 12).bytes);
  auto& picker = platform::gallery::Gallery::Picker();
  auto& gallery = app::GalaryManager::Instance();

  // On the login form a drop is not taken.
  log.Clear();
  picker.Drop(dropped);
  // These frames give the app the chance to take the drop, and give the picker the chance to
  // discard it when no screen does.
  Frame();
  Frame();
  EXPECT_FALSE(log.Contains("Image path: "));
  EXPECT_TRUE(gallery._bytes.empty());
  EXPECT_FALSE(picker.HasDrop()) << "a drop nobody took is not kept for later";

  // On the photo step it is picked as if chosen, with no chooser asked.
  OfferFolder(server.Folder());
  // A folder has just been offered, so a chooser that was asked by mistake would open the popup
  // and be caught below.
  ToPhotoStep();
  log.Clear();
  picker.Drop(dropped);
  ASSERT_TRUE(Loaded());
  EXPECT_TRUE(log.HasLine("Image path: " + dropped));
  EXPECT_EQ(Decoded(gallery._bytes).width, 24);
  EXPECT_FALSE(Chooser().IsShown());

  // While the list is open a drop answers it, and the list goes.
  log.Clear();
  ASSERT_TRUE(Press(kRegister3 + "/PhotoButton"));
  ASSERT_TRUE(RunUntil([&] { return Chooser().IsShown(); }));
  // 10 by 30, where the first dropped picture was 24 by 12, so a height of 30 can only come from
  // this one.
  const std::string other = Write("other.png", testsupport::MakePng(testsupport::PngKind::Rgb8, 10, 30).bytes);
  picker.Drop(other);
  ASSERT_TRUE(Loaded());
  EXPECT_TRUE(log.HasLine("Image path: " + other));
  EXPECT_EQ(Decoded(gallery._bytes).height, 30);
  // The popup may close some frames after the photo has been loaded, so this waits for it instead
  // of checking once.
  ASSERT_TRUE(RunUntil([&] { return !Chooser().IsShown(); }));
}

}  // namespace accounttest
