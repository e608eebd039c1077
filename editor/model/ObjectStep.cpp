#include "editor/model/ObjectStep.h"

#include "GSys/Core/GError.h"

namespace {

ObjectStep::Listener* gListener = nullptr;
int gDepth = 0;

}  // namespace

void ObjectStep::SetListener(Listener* listener)
{
    gListener = listener;
}

ObjectStep::ObjectStep(QString what, const std::string& name) : outer_(gDepth++ == 0), what_(std::move(what))
{
    if (outer_ && gListener)
        before_ = ObjectSnapshot::Take(name, &beforeWritten_);
}

ObjectStep::~ObjectStep()
{
    --gDepth;
}

void ObjectStep::Finish(const std::string& name)
{
    if (!outer_ || !gListener)
        return;
    bool afterWritten = true;
    ObjectSnapshot after = ObjectSnapshot::Take(name, &afterWritten);
    if (!beforeWritten_ || !afterWritten) {
        // Without both states the step could not be taken back exactly.
        GSys_Log("Undo: \"%s\" cannot be undone: the object could not be written\n", what_.toUtf8().constData());
        return;
    }
    if (after.name == before_.name && after.text == before_.text && moved_.empty())
        return;
    gListener->StepTaken(what_, std::move(before_), std::move(after), std::move(moved_));
}
