/*
 * Keeps undo and redo steps as whole drawing snapshots in two vectors, with the most recent step
 * at the back of each. recordChange and endGroup add steps through push, which clears redo. undo
 * and redo swap snapshots with the caller's drawing and move steps between the vectors.
 */
#include "UndoStack.h"

namespace mosvik::host {

void UndoStack::push(Step step) {
    undo_.push_back(std::move(step));
    redo_.clear();
}

void UndoStack::recordChange(const std::u16string& name, model::Drawing before) {
    // Inside a group a change only marks the group as changed; the step uses the snapshot taken at
    // beginGroup.
    if (depth_ > 0) {
        groupChanged_ = true;
        return;
    }
    push(Step{name, std::move(before)});
}

void UndoStack::beginGroup(const std::u16string& name, const model::Drawing& current) {
    // Only the outermost begin takes the snapshot and name; nested begins only raise the depth.
    if (depth_++ == 0) {
        group_ = Step{name, current};
        groupChanged_ = false;
    }
}

bool UndoStack::endGroup(const model::Drawing& current) {
    if (depth_ == 0)
        return false;
    if (--depth_ == 0) {
        if (groupChanged_ && !(group_.state == current))
            push(std::move(group_));
        group_ = Step{};
    }
    return true;
}

int UndoStack::undo(int levels, model::Drawing& current) {
    int moved = 0;
    for (; moved < levels && !undo_.empty(); ++moved) {
        Step step = std::move(undo_.back());
        undo_.pop_back();
        // The swap puts the saved drawing in place and keeps the replaced one in the step, so the
        // same step can move back. For example, undo(5) with two steps moves 2 and returns 2.
        std::swap(step.state, current);
        redo_.push_back(std::move(step));
    }
    return moved;
}

int UndoStack::redo(int levels, model::Drawing& current) {
    int moved = 0;
    for (; moved < levels && !redo_.empty(); ++moved) {
        Step step = std::move(redo_.back());
        redo_.pop_back();
        std::swap(step.state, current);
        undo_.push_back(std::move(step));
    }
    return moved;
}

namespace {
template <class Steps> std::vector<std::u16string> namesOf(const Steps& steps) {
    std::vector<std::u16string> names;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        names.push_back(it->name);
    return names;
}
} // namespace

std::vector<std::u16string> UndoStack::undoNames() const {
    return namesOf(undo_);
}
std::vector<std::u16string> UndoStack::redoNames() const {
    return namesOf(redo_);
}

} // namespace mosvik::host
