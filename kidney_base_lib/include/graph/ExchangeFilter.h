#ifndef KIDNEY_EXCHANGE_FILTER_H
#define KIDNEY_EXCHANGE_FILTER_H

class ExchangeList;

// Changes an exchange list in place (ExchangeList::ApplyFilter).  Changed
// says whether the list must be numbered again afterwards.
class ExchangeFilter {
public:
    ExchangeFilter() = default;
    virtual ~ExchangeFilter() = default;
    ExchangeFilter(const ExchangeFilter&) = delete;
    ExchangeFilter& operator=(const ExchangeFilter&) = delete;

    virtual void Filter(ExchangeList& list) = 0;
    virtual bool Changed() const = 0;
};

#endif
