{{! One result as one record: totals, id lists, and one record per size. }}
{ "description": "{{DESCRIPTION:json_escape}}", "weight": {{WEIGHT}}, "total_transplants": {{TOTAL}}, "two_ways": {{TWO_WAYS}}{{#THREE}}, "three_ways": {{THREE_WAYS}}{{/THREE}},{{BI_NEWLINE}}
"chosen_cycles": [{{#CYCLES}}{{CYCLE}}{{#CYCLES_separator}}, {{/CYCLES_separator}}{{/CYCLES}}],{{BI_NEWLINE}}
"unused_altruistic_donors": [{{#ALL_UNUSED}}{{UNUSED}}{{#ALL_UNUSED_separator}}, {{/ALL_UNUSED_separator}}{{/ALL_UNUSED}}],{{BI_NEWLINE}}
"cycle_sizes": [{{#N_WAYS}}{"ways": "{{N:json_escape}}", "count": {{N_SIZE}}}{{#N_WAYS_separator}}, {{/N_WAYS_separator}}{{/N_WAYS}}] }
