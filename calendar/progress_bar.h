#pragma once

namespace dayvane::calendar {

// The range of Generate's progress bar.
constexpr int ProgressMin = 0;
constexpr int ProgressMax = 55;

// What Generate needs of a progress bar. Implementations keep the position within their own
// range: setting a position past the end leaves the bar full.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual int Position() const = 0;
    virtual void SetPosition(int position) = 0;
};

// A bar without a window, holding its position within [min, max].
class ProgressRange final : public ProgressBar {
public:
    explicit ProgressRange(int max = ProgressMax, int min = ProgressMin) : min_(min), max_(max) {}

    int Position() const override { return position_; }
    void SetPosition(int position) override {
        position_ = position < min_ ? min_ : position > max_ ? max_ : position;
    }

private:
    int min_;
    int max_;
    int position_ = 0;
};

} // namespace dayvane::calendar
