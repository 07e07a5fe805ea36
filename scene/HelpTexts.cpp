/*
 * Supplies the fixed wording of five popups and finds it by popup name. Each text sits in a
 * function of its own as a local static, built on first use and handed out by reference.
 * PopupTextFor, the one entry point from outside, pairs those texts with the name constants and
 * returns a pointer into the matching static, so callers own nothing and must not delete it. The
 * texts are const and shared by every caller.
 */
#include "scene/HelpTexts.h"

#include <array>
#include <utility>

#include "app/SceneNames.h"

namespace scene {

namespace {

// Quotes "Scan QR", "Camera view" and "Start" as the map screen labels them, so renaming a control
// there means rewording this text too.
const PopupText& Help() {
  // Adjacent literals join with nothing between them, so the space that ends a line keeps two
  // words apart. The "\n" in the first body splits it into two paragraphs under one heading.
  static const PopupText text{
      "How Waymark works",
      {{"Check in by QR code",
        "Many places show a Waymark QR code at the entrance. Choose \"Scan QR\" in the mode list on the map, "
        "hold the code inside the square and the check-in is sent.\nYou must be within 100 m of the place."},
       {"Check in by camera",
        "Choose \"Camera view\" in the mode list or press Start. Coins show around you in the camera picture; "
        "walk up to one and tap it to collect it."},
       {"Check in from the calendar",
        "Search a place, open its card and book an hour. During that hour, open the calendar and press "
        "Check in on the visit."},
       {"Points and collectibles",
        "Every check-in and every coin adds reward points to your profile. Progress shows which categories "
        "of places you have visited and which collectibles you have found."},
       {"Your data",
        "Waymark keeps your account, check-ins and bookings on its server. Terms of use, on the registration "
        "screen, says what is stored and how to remove it."}}};
  return text;
}

// "The first number" relies on the QR entry being option 0 of the map's mode list; reordering that
// list would make this wording wrong.
const PopupText& RewardQr() {
  static const PopupText text{
      "QR rewards",
      {{"How you earn them",
        "Scan the Waymark code at a place to check in. Each place pays its reward once a day, and only when "
        "you stand within 100 m of it."},
       {"Where to find codes",
        "The first number in the mode list on the map counts the QR places within 100 m of you. Open the "
        "list to see it; it refreshes every minute."}}};
  return text;
}

// Likewise tied to the mode list's order: the camera entry is option 1, hence "the second number".
const PopupText& RewardAr() {
  static const PopupText text{
      "Camera rewards",
      {{"How you earn them",
        "Open the camera view and look around: collectibles near you show as coins with their reward. Tap "
        "one when you are close to add it to your points."},
       {"Where to find them",
        "The second number in the mode list on the map counts the collectibles within 100 m. Each "
        "collectible pays once a day."}}};
  return text;
}

// Sends the user back through Profile because that screen's controller refreshes each time the
// screen is shown.
const PopupText& CantSeeReward() {
  static const PopupText text{
      "Can't see my reward?",
      {{"Points not shown yet",
        "Your totals refresh each time you open the profile. Go back to the map and open Profile again."},
       {"Nothing in the camera view",
        "Check that location is switched on and that Waymark may use the camera. Collectibles show only "
        "within 100 m; move a little and wait for the next update."},
       {"A check-in that was refused",
        "The message after a check-in says why: too far from the place, already checked in today, or "
        "outside your booked hour. No points are given then."}}};
  return text;
}

// The device section names three stores: settings, keyring and tile cache. The deletion section
// tells how to clear the same three, so a change to one needs the other changed as well.
const PopupText& TermsOfUse() {
  static const PopupText text{
      "Terms of use",
      {{"Using Waymark",
        "Waymark is for checking in at places you really visit. Check in only where you are, and respect "
        "the rules of every place and its owners.\nRewards have no cash value and may be removed when "
        "they were gained by cheating."},
       {"Your account",
        "Keep your password to yourself; anyone who has it can use your account. You are responsible for "
        "the photo and details you add to your profile."},
       {"Privacy: what is stored",
        "On the Waymark server: your name, e-mail address, birth date, mobile number, and, where you give "
        "them, gender, relationship, address, profession and photo; each check-in and booking with its "
        "place, time and position. Your password is kept only as a one-way hash."},
       {"Privacy: on this device",
        "If you choose \"Remember me\", your e-mail address is kept in the app's settings and your password "
        "in your system's keyring, never in a plain file. Map tiles are kept in a cache folder."},
       {"Deleting your data",
        "Delete the app's settings folder and cache folder, and remove the Waymark entry from your keyring, "
        "to clear this device. To delete your account and check-ins from the server, write to the operator "
        "of your Waymark server."}}};
  return text;
}

}  // namespace

// Compares names by content and costs a short linear search; the pointer stays valid until the
// program's statics are destroyed.
const PopupText* PopupTextFor(std::string_view popupName) {
  namespace popup = app::names::popup;
  // Filling the table calls all five functions, so the first lookup builds every text, whichever
  // name is asked for. The size is written out: a sixth popup needs 6 here as well as its row.
  const std::array<std::pair<std::string_view, const PopupText*>, 5> texts = {{
      {popup::kHelp, &Help()},
      {popup::kRewardQR, &RewardQr()},
      {popup::kRewardAR, &RewardAr()},
      {popup::kCantSeeReward, &CantSeeReward()},
      {popup::kTermUse, &TermsOfUse()},
  }};
  for (const auto& [name, text] : texts)
    if (name == popupName) return text;
  // A normal outcome, not an error: callers must test for null before reading the title or
  // sections.
  return nullptr;
}

}  // namespace scene
