#pragma once
// What the walk adds to a sample home so that the system tools and special
// cleaners have something to show: the machine's tables under the system
// root (mounts, memory), login items, mail attachments, add-ons, a small
// iPhoto library, and files of the walk's own for the tool programs.
// Everything goes inside the sample's folder.
namespace gallery {

class Walk;

void addSampleExtras(const Walk& walk);

}  // namespace gallery
