<?xml version="1.0" encoding="UTF-8"?>{{BI_NEWLINE}}
{{! The report, version peltov2: flat records for spreadsheets and scripts.
    Whitespace is stripped when the report is rendered: every line is trimmed
    and lines are joined with nothing between them, so each start tag stays
    on one line and BI_NEWLINE puts the line breaks of the report. }}
<kidney_exchange version="peltov2">{{BI_NEWLINE}}
<algorithm>{{ALGORITHM:xml_escape}}</algorithm>{{BI_NEWLINE}}
{{#EXCHANGE_DATA}}{{>RESULT}}{{/EXCHANGE_DATA}}
{{#ALL_CYCLES}}
<all_cycles>{{BI_NEWLINE}}
{{>ALL}}
</all_cycles>{{BI_NEWLINE}}
{{/ALL_CYCLES}}
{{#CYCLES}}
<collected_cycles>{{BI_NEWLINE}}
{{>COLLECTED}}
</collected_cycles>{{BI_NEWLINE}}
{{/CYCLES}}
</kidney_exchange>
