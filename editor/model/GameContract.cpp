#include "editor/model/GameContract.h"

namespace {

const GameContractEntry kContract[] = {
    {"CzyPoprawneHaslo('password')", "program", "Checks a start password; sets the number `_access`, 0 refuses the start."},
    {"Game:Init()", "program", "Sets the game up once its scripts are loaded."},
    {"Game:InitGfx()", "program", "Loads the game's pictures, fonts and sprites."},
    {"bFullScreen", "program", "1 while the game fills the screen, 0 while the editor shows it."},
    {"Game:Update()", "program",
     "One step of the game on every idle tick: timing, input, drawing and the flip. Paused, it still reads input, "
     "runs the edit modes and draws (at least whenever the input or `bEdited` says the picture may have changed), "
     "so drags, painting, zones and property edits work and show at once; only the world waits."},
    {"Game.bUpdate", "program",
     "1 runs the game, 0 pauses it: the world stands still (nothing walks, thinks or counts logic time, and the "
     "game's clock does not jump when it runs again), not the editing. A level that comes into the editor is "
     "paused unless the designer chose to animate it."},
    {"Game:Reload()", "program", "Reloads the game's scripts and data."},
    {"Game:Clear()", "program", "Lets everything go before the program ends."},
    {"Dlg.strFile", "program", "The file the dialog editor opens, below \"Data/Text/\"."},
    {"Game:Draw()", "editor", "Draws the level at `Lev.x`, `Lev.y` and flips the frame."},
    {"Lev", "editor", "The current level: `x`, `y` (the view's origin), `_w`, `_h` (its size), `_name`."},
    {"GObjects:PickXY(x, y)", "editor", "The name of the object at a point of the frame, \"\" for none."},
    {"bEditObjects", "editor", "1 while the Objects mode lets the designer drag objects."},
    {"bEditAS", "editor", "1 while the Areas mode edits the zones' corners."},
    {"bEditMap", "editor", "1 while the Map mode paints the walk map."},
    {"bEditMapInv", "editor", "1 while the brush paints no-entry cells."},
    {"mapRad", "editor", "The map brush's radius, in cells."},
    {"colMapW", "editor", "The ground colour the brush paints, 1 to 9."},
    {"Game:NewLevel()", "editor", "Makes an empty level the current one."},
    {"Game:LoadLevel(name, leavePortable)", "editor", "Loads a level of \"data/levels/\"; 1 keeps portable objects."},
    {"Game:SaveLevel()", "editor",
     "Writes the current level's files; answers nil when any of them could not be written, and the editor then "
     "keeps the level unsaved (as it does when the engine could not write a file, whatever the answer). A paused "
     "level is written as placed: whole pixels stay whole, the view's scrolling is not the level's camera, and a "
     "level opened and saved untouched keeps its files byte for byte."},
    {"bEdited", "editor", "Set to 1 after every statement the editor runs; a paused game draws its next frame and "
     "may set it back."},
    {"ExportTextFromLevel(name)", "editor", "Writes the texts of a level's objects to a file of the game's choice."},
    {"GObjects:OnLevelRename(old, new)", "editor", "Carries the objects over to the renamed level."},
    {"clone(table)", "editor", "A copy of a table."},
    {"SelectGO(o)", "editor", "Makes the object the selected one."},
    {"CloneGO(o, name)", "editor", "A copy of the object under the new name."},
    {"DeleteGO(o)", "editor", "Removes the object from the game."},
    {"RenameGO(o, name)", "editor", "Gives the object another name; its files follow when it is saved."},
    {"SaveObject(o)", "editor", "Writes the object's file (\".scr\") into its level's folder."},
    {"EmptyLevel()", "editor", "Lets go of what editing loaded and no object uses any more."},
    {"SaveAsTemplate(path, o)", "editor", "Writes the object's fields as a template file."},
    {"Lev:CenterOn(o)", "editor", "Scrolls the view to the object."},
    {"GObjects.elements", "editor", "The level's objects from index 0, each with `_name` and `_class`."},
    {"GObjects.all.elements", "editor", "All objects, read when `GObjects.elements` is missing."},
    {"GObjects:New(name, class)", "editor", "A new object of the class (its table or name)."},
    {"GObjects:ReloadClass(name)", "editor", "The class's objects take up its functions anew after its file ran again."},
    {"GenerateFromTML(o, template)", "editor", "Fills the object from a template of its class."},
    {"SG:RestorePointers(o)", "editor", "Links a generated object's references."},
    {"AfterFileReload", "editor", "Optional: a function run after a script file was loaded again."},
    {"bFileReload", "editor", "1 while an object's file the designer saved is run again: its values replace the live ones."},
    {"RestoreData", "editor", "Object method: takes up the object's fields after they were written."},
    {"GetSkillNames", "editor", "Object method: the character's skills as texts."},
    {"GetSkillSPNames", "editor", "Object method: the character's special skills as texts."},
    {"GetEquipmentNames", "editor", "Object method: the names of the items in a place of the character's equipment."},
    {"SetSkillFromNames", "editor", "Object method: the character's skills from texts."},
    {"SetSkillSPFromNames", "editor", "Object method: the character's special skills from texts."},
    {"tmp", "editor", "An answer the editor reads and clears again, as `tmp1` to `tmp4`, `xtmp`, `tml`, `tmpx1`."},
};

}  // namespace

std::span<const GameContractEntry> GameContract()
{
    return kContract;
}

std::string GameContract_Markdown()
{
    std::string text =
        "# The game's side\n\n"
        "What the program and the editor call and read in a game's scripts, as `KRE_Edit -contract` prints it.\n\n"
        "| Call | Caller | What the game does or holds |\n|---|---|---|\n";
    for (const GameContractEntry& entry : kContract)
        text += std::string("| `") + entry.call + "` | " + entry.caller + " | " + entry.meaning + " |\n";
    return text;
}
