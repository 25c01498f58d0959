% The worked example's chain (example/mexkitExamplePipeline.m) on the
% inputs of the stand-in host's C++ run, against that run's results, bit for
% bit. Both files sit beside this one: worked_example_inputs.bin (the
% picture, the spatial weights and the threshold) and
% worked_example_results.bin, as build/example/worked_example writes them.
% The example's own inputs (mexkitExampleInputs, integer arithmetic only)
% must be those of the C++ run, bit for bit.
here = fileparts(which('readResultsFile'));   % this folder, wherever the runner runs from
[inNames, inValues] = readResultsFile(fullfile(here, 'worked_example_inputs.bin'));
inputs = cell2struct(inValues, inNames, 2);
[names, expected] = readResultsFile(fullfile(here, 'worked_example_results.bin'));

%% the chain gives the stand-in host's results bit for bit
r = mexkitExamplePipeline(inputs.picture, inputs.weights, inputs.threshold);
actual = [r.levels(2:5), {r.packed, r.stats, r.transition, r.votes}];
assert(isequal(names, {'level1', 'level2', 'level3', 'level4', 'packed', 'stats', ...
                       'transition', 'votes'}), 'unexpected results in the file: %s', ...
       strjoin(names, ', '));
for k = 1:numel(names)
  assertBits(actual{k}, expected{k}, names{k});
end

%% the inputs are unchanged by the chain
picture = inputs.picture;
weights = inputs.weights;
mexkitExamplePipeline(picture, weights, inputs.threshold);
[~, again] = readResultsFile(fullfile(here, 'worked_example_inputs.bin'));
assertBits(picture, again{1}, 'picture');
assertBits(weights, again{2}, 'weights');

%% the example's own inputs are the C++ run's, bit for bit
own = mexkitExampleInputs();
assertBits(own.picture, inputs.picture, 'picture of mexkitExampleInputs');
assertBits(own.weights, inputs.weights, 'weights of mexkitExampleInputs');
assertBits(own.threshold, inputs.threshold, 'threshold of mexkitExampleInputs');
