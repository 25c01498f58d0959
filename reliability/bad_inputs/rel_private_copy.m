function copies = rel_private_copy(args)
%REL_PRIVATE_COPY  Copies of the arguments that share no storage with them,
%   so that a module writing into an argument cannot change the copy too.
%   X = A; X(1) = X(1) unshares the data and keeps every bit (A + 0 would
%   turn -0 into +0).
  copies = args;
  for k = 1:numel(args)
    x = args{k};
    if (isnumeric(x) || islogical(x) || ischar(x)) && numel(x) > 0
      x(1) = x(1);
    end
    copies{k} = x;
  end
end
