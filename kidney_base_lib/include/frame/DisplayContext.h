#ifndef KIDNEY_DISPLAY_CONTEXT_H
#define KIDNEY_DISPLAY_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>

class IdMapperManager;

// What rendering the report needs: format and version, the templates
// directory, the problem's limits and the id mapping back to external ids.
// Complete once the run sequence has filled it; read-only afterwards.
class DisplayContext {
public:
    DisplayContext() = default;
    virtual ~DisplayContext() = default;
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;

    // Stored lower-cased.
    void SetFormat(std::string format);
    std::string GetFormat() const { return format; }
    // Drops one trailing "/".
    void SetTemplatesDir(std::string dir);
    void SetIdMapperManager(std::shared_ptr<IdMapperManager> manager) { idMapperManager_ = std::move(manager); }
    std::shared_ptr<IdMapperManager> GetIdMapperManager() const { return idMapperManager_; }

    // <templatesDir>/<version>/<name>.<format>.tpl; raises when no file is there.
    std::string TemplatePath(const std::string& name) const;
    // The same path, there or not.
    std::string TemplateFile(const std::string& name) const;
    // The names of the templates a report reads.
    static const char* const kTemplateNames[5];
    std::string MainTemplate() const { return TemplatePath("main"); }
    std::string AllCyclesTemplate() const { return TemplatePath("all_cycles"); }
    std::string BasicCycleInfoTemplate() const { return TemplatePath("basic_cycle_info"); }
    std::string FullCycleInfoTemplate() const { return TemplatePath("full_cycle_info"); }
    std::string ResultTemplate() const { return TemplatePath("result"); }

    // 1 selects "basic_cycle_info" for a cycle entry's own text; the report
    // never reads it.
    int32_t displayFormat = 1;
    int32_t maxCycleSize = 3;
    int32_t chainLength = 1;
    std::string format = "json";
    std::string version = "peltov1";
    std::string templatesDir;

private:
    std::shared_ptr<IdMapperManager> idMapperManager_;
};

#endif
