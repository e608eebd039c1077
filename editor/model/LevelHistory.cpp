#include "editor/model/LevelHistory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "GSys/World/GArea.h"
#include "GSys/World/GMap.h"
#include "editor/model/GameCalls.h"
#include "editor/model/ObjectStep.h"

namespace {

bool Same(const GLuaValue& a, const GLuaValue& b)
{
    return std::strcmp(a.type, b.type) == 0 && a.number == b.number && a.text.Str() == b.text.Str();
}

std::vector<GAreaPoint> CornersOf(double handle)
{
    const GArea* area = GAreas::Instance().Find(handle);
    if (!area)
        return {};
    return {area->Corners().begin(), area->Corners().end()};
}

}  // namespace

LevelHistory::LevelHistory(QObject* parent) : QObject(parent)
{
    GameCalls::SetEditListener(this);
    ObjectStep::SetListener(this);
}

LevelHistory::~LevelHistory()
{
    GameCalls::SetEditListener(nullptr);
    ObjectStep::SetListener(nullptr);
}

void LevelHistory::ValueWritten(const GLuaKeys& keys, const GLuaValue& before, const GLuaValue& after)
{
    if (!Same(before, after))
        Push(new ValueCommand(keys, before, after));
}

void LevelHistory::ObjectRenamed(const std::string& name, const std::string& newName)
{
    Push(new RenameObjectCommand(name, newName));
}

void LevelHistory::LevelRenamed(const std::string& name, const std::string& newName)
{
    Push(new RenameLevelCommand(name, newName, [this](const std::string& level) {
        if (levelRenamed_)
            levelRenamed_(level);
    }));
}

void LevelHistory::StepTaken(const QString& what, ObjectSnapshot before, ObjectSnapshot after,
                             std::vector<DeletedObjects::Move> moved)
{
    Push(new ObjectCommand(what, std::move(before), std::move(after), std::move(moved)));
}

void LevelHistory::Push(QUndoCommand* step)
{
    if (group_ && !groupOpen_) {
        stack_.beginMacro(*group_);
        groupOpen_ = true;
    }
    stack_.push(step);
}

void LevelHistory::BeginGroup(const QString& text)
{
    EndStroke();
    group_ = text;
}

void LevelHistory::EndGroup(bool keep)
{
    EndStroke();
    group_.reset();
    if (!std::exchange(groupOpen_, false))
        return;
    stack_.endMacro();
    if (keep)
        return;
    stack_.undo();
    // The group was cancelled, not undone: it leaves no step to redo. An
    // obsolete command pushed drops the redo steps and is not kept itself.
    auto* drop = new QUndoCommand;
    drop->setObsolete(true);
    stack_.push(drop);
}

void LevelHistory::MarkMapSaved()
{
    // Clean only when every step between the saved state and now is a
    // brush stroke: the walk map file then holds all of them.
    const int from = std::min(stack_.cleanIndex(), stack_.index());
    const int to = std::max(stack_.cleanIndex(), stack_.index());
    if (from < 0 || from == to)
        return;
    for (int i = from; i < to; ++i)
        if (!dynamic_cast<const MapStrokeCommand*>(stack_.command(i)))
            return;
    stack_.setClean();
}

namespace {

// Objects whose place is this near the press (level pixels) may be the one
// dragged: an object is picked by its picture, which stands above its place.
constexpr double kDragReach = 512;

// The fields that differ, beside the place itself, which the move restores.
std::vector<MoveObjectsCommand::Field> ChangedFields(const std::vector<GameCalls::FieldValue>& before,
                                                    const std::vector<GameCalls::FieldValue>& after)
{
    std::map<std::string, MoveObjectsCommand::Field> fields;
    for (const GameCalls::FieldValue& field : before)
        fields[LuaJoinPath(field.keys)] = {field.keys, field.value, {}};
    for (const GameCalls::FieldValue& field : after) {
        auto& changed = fields[LuaJoinPath(field.keys)];
        changed.keys = field.keys;
        changed.after = field.value;
    }
    std::vector<MoveObjectsCommand::Field> changed;
    for (auto& [path, field] : fields) {
        const bool place = field.keys.size() == 2 && (field.keys[1].text.Str() == "x" || field.keys[1].text.Str() == "y");
        if (!place && !Same(field.before, field.after))
            changed.push_back(std::move(field));
    }
    return changed;
}

}  // namespace

void LevelHistory::BeginStroke(std::optional<QPointF> at)
{
    EndStroke();
    const GameCalls::EditModes modes = GameCalls::CurrentEditModes();
    Stroke stroke;
    if (modes.map) {
        const GMap& map = GMap::Instance();
        stroke.map = true;
        stroke.width = map.Width();
        stroke.height = map.Height();
        stroke.cells.assign(map.Cells(), map.Cells() + static_cast<std::size_t>(map.Width()) * map.Height());
    }
    if (modes.objects) {
        stroke.places = GameCalls::ObjectPlaces();
        for (const GameCalls::ObjectPlace& place : stroke.places)
            if (at && std::hypot(place.x - at->x(), place.y - at->y()) <= kDragReach)
                stroke.fields.emplace(place.name, GameCalls::PlainFields(place.name));
    }
    if (modes.areas)
        for (const GameCalls::ZoneArea& zone : GameCalls::ZoneAreas())
            stroke.zones.push_back({zone.name, zone.area, CornersOf(zone.area), {}});
    stroke_ = std::move(stroke);
}

void LevelHistory::EndStroke()
{
    if (!stroke_)
        return;
    Stroke stroke = std::move(*stroke_);
    stroke_.reset();
    PushMapChanges(stroke);
    PushObjectMoves(stroke);
    PushZoneChanges(stroke);
}

void LevelHistory::PushMapChanges(const Stroke& stroke)
{
    const GMap& map = GMap::Instance();
    if (!stroke.map || map.Width() != stroke.width || map.Height() != stroke.height)
        return;
    std::vector<MapStrokeCommand::Cell> changed;
    for (int y = 0; y < stroke.height; ++y)
        for (int x = 0; x < stroke.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * stroke.width + x;
            if (map.Cells()[at] != stroke.cells[at])
                changed.push_back({x, y, stroke.cells[at], map.Cells()[at]});
        }
    if (!changed.empty())
        Push(new MapStrokeCommand(std::move(changed)));
}

// The game keeps walking what was on its way while the modes are on; only
// an object at rest afterwards was moved by the designer.
void LevelHistory::PushObjectMoves(const Stroke& stroke)
{
    if (stroke.places.empty())
        return;
    std::unordered_map<std::string, const GameCalls::ObjectPlace*> before;
    for (const GameCalls::ObjectPlace& place : stroke.places)
        before.emplace(place.name, &place);
    std::vector<MoveObjectsCommand::Move> moves;
    for (const GameCalls::ObjectPlace& now : GameCalls::ObjectPlaces()) {
        const auto found = before.find(now.name);
        if (found == before.end() || now.walking)
            continue;
        const GameCalls::ObjectPlace& then = *found->second;
        if (then.x == now.x && then.y == now.y)
            continue;
        MoveObjectsCommand::Move move{now.name, then.x, then.y, now.x, now.y, {}};
        if (const auto fields = stroke.fields.find(now.name); fields != stroke.fields.end())
            move.fields = ChangedFields(fields->second, GameCalls::PlainFields(now.name));
        moves.push_back(std::move(move));
    }
    if (!moves.empty())
        Push(new MoveObjectsCommand(std::move(moves)));
}

void LevelHistory::PushZoneChanges(Stroke& stroke)
{
    std::vector<ZoneCornersCommand::Zone> changed;
    for (ZoneCornersCommand::Zone& zone : stroke.zones) {
        zone.after = CornersOf(zone.area);
        if (zone.after != zone.before)
            changed.push_back(std::move(zone));
    }
    if (!changed.empty())
        Push(new ZoneCornersCommand(std::move(changed)));
}

void LevelHistory::Reset()
{
    stroke_.reset();
    stack_.clear();
}
