{{! One result: its totals, the count of exchanges of every size, the ids of
    the chosen cycles and chains, and the altruistic donors left unused. }}
{ "description": "{{DESCRIPTION:json_escape}}",{{BI_NEWLINE}}
"weight": {{WEIGHT}},{{BI_NEWLINE}}
"total_transplants": {{TOTAL}},{{BI_NEWLINE}}
"two_ways": {{TWO_WAYS}},{{BI_NEWLINE}}
{{#THREE}}"three_ways": {{THREE_WAYS}},{{BI_NEWLINE}}{{/THREE}}
"cycle_sizes": [{{#N_WAYS}}{"ways": "{{N:json_escape}}", "count": {{N_SIZE}}}{{#N_WAYS_separator}}, {{/N_WAYS_separator}}{{/N_WAYS}}],{{BI_NEWLINE}}
"chosen_cycles": [{{#CYCLES}}{{CYCLE}}{{#CYCLES_separator}}, {{/CYCLES_separator}}{{/CYCLES}}],{{BI_NEWLINE}}
"unused_altruistic_donors": [{{#ALL_UNUSED}}{{UNUSED}}{{#ALL_UNUSED_separator}}, {{/ALL_UNUSED_separator}}{{/ALL_UNUSED}}]{{BI_NEWLINE}}
}
